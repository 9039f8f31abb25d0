// A message as the store holds it and as the host keeps it, both ways, and the cutting of a long
// text into pieces that each fit one bridge message.
import { LIMITS } from "@/lib/limits";
import type { Message, ReplyState } from "@/store";
import type { SavedMessage } from "./bridge";

/**
 * The longest text one operation carries, in UTF-16 code units (32 Ki): even escaped at six bytes
 * a unit it stays well inside one bridge message, and encoding it takes a fraction of a
 * millisecond, so that no frame of a fast stream spends more than that on the history.
 */
export const PIECE_CHARS = LIMITS.bridgeMessageBytes / 32;

const STATES: ReadonlySet<string> = new Set<ReplyState>(["streaming", "complete", "stopped", "failed", "length", "filtered"]);

/** The keys of a message kept in its details (the host merges them; null removes one). */
const DETAIL_KEYS = ["feedback", "modelReply", "failure", "attachments", "direction"] as const;

export function stateOf(m: Message): ReplyState {
  return m.state ?? (m.isStreaming ? "streaming" : "complete");
}

export function detailsOf(m: Message): Record<string, unknown> {
  const details: Record<string, unknown> = {};
  for (const key of DETAIL_KEYS) if (m[key] !== undefined) details[key] = m[key];
  return details;
}

export function fromSaved(s: SavedMessage): Message {
  const d = s.details ?? {};
  const message: Message = { id: s.id, role: s.role, content: s.content, timestamp: new Date(s.timestamp), isStreaming: false };
  const state = STATES.has(s.state) ? s.state : "complete";
  if (state !== "complete") message.state = state;
  const reasoning = typeof s.reasoning === "string" ? s.reasoning : d.reasoning;
  if (typeof reasoning === "string" && reasoning !== "") message.reasoning = reasoning;
  if (d.feedback === "up" || d.feedback === "down") message.feedback = d.feedback;
  if (d.modelReply && typeof d.modelReply === "object") message.modelReply = d.modelReply as Message["modelReply"];
  if (d.failure && typeof d.failure === "object") message.failure = d.failure as Message["failure"];
  if (Array.isArray(d.attachments)) message.attachments = d.attachments as Message["attachments"];
  if (d.direction === "rtl" || d.direction === "ltr") message.direction = d.direction;
  return message;
}

/**
 * Where to end a piece of `text` begun at `from`, at most `PIECE_CHARS` on and never between the
 * two halves of a surrogate pair (the host counts in code points once it converts).
 */
export function pieceEnd(text: string, from: number, limit = PIECE_CHARS): number {
  let end = Math.min(text.length, from + limit);
  if (end < text.length && end > from && isHighSurrogate(text.charCodeAt(end - 1))) end--;
  return end;
}

/** How much of `text` can go now: all of it but a high surrogate whose pair has not come yet. */
export function settledLength(text: string): number {
  return text.length > 0 && isHighSurrogate(text.charCodeAt(text.length - 1)) ? text.length - 1 : text.length;
}

function isHighSurrogate(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff;
}
