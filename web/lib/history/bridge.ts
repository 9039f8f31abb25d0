// Client for the host's history commands: the conversations of connected mode, kept by the host
// in a file of its own. Outside the desktop host nothing is kept. Only the history module
// (lib/history) calls these.
import type { HostBridge } from "@/lib/host";
import type { ReplyState } from "@/store";

export type HistoryErrorKind =
  | "busy"
  | "full"
  | "unavailable"
  | "failed"
  | "damaged"
  | "stopped"
  | "newer"
  | "notFound"
  | "mismatch"
  // The call itself was refused (bad arguments, a host without the command): a fault of ours.
  | "rejected";

export interface HistoryError {
  kind: HistoryErrorKind;
  message: string;
  /** With `mismatch`: the UTF-16 length the file holds for the field. */
  length?: number;
}

export type HistoryAnswer<T> = ({ ok: true } & T) | { ok: false; error: HistoryError };

export interface HistoryStatus {
  available: boolean;
  folder: string;
  file: string;
  /** In bytes, with the write-ahead log. */
  size: number;
  error?: HistoryError;
  movedAside?: string;
  /** Set once writing stopped this session (damage found in the open file). */
  stopped?: HistoryError;
}

export interface SavedConversation {
  id: string;
  title: string;
  createdAt: number;
  updatedAt: number;
  messageCount: number;
}

/** A message as the host keeps it: what is not its text travels in `details`. */
export interface SavedMessage {
  id: string;
  role: "user" | "assistant";
  content: string;
  reasoning?: string;
  timestamp: number;
  state: ReplyState;
  details: Record<string, unknown>;
}

/**
 * A part of the list, the most recently changed first: at most `limit` conversations, those
 * after the one `after` names. Read page by page, it misses none and repeats none.
 */
export interface ListPage {
  limit?: number;
  after?: { updatedAt: number; id: string };
}

function hostBridge(): HostBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__HOST_BRIDGE__;
}

/** Whether a history can be kept at all (only inside the desktop host). */
export function canKeepHistory(): boolean {
  return hostBridge() !== undefined;
}

/**
 * One history command. A rejection (arguments the host refuses, a host without the command) reads
 * as the kind "rejected"; an answer that is no answer as "failed".
 */
export async function callHistory<T = object>(command: string, args?: Record<string, unknown>): Promise<HistoryAnswer<T>> {
  const bridge = hostBridge();
  if (!bridge) return { ok: false, error: { kind: "unavailable", message: "not running inside the desktop host" } };
  try {
    const answer = await bridge.call(command, args);
    if (answer !== null && typeof answer === "object") return answer as HistoryAnswer<T>;
    return { ok: false, error: { kind: "failed", message: `no answer to ${command}` } };
  } catch (error) {
    return { ok: false, error: { kind: "rejected", message: String(error) } };
  }
}

export const historyStatus = async (): Promise<HistoryStatus | null> => {
  const status = (await callHistory<HistoryStatus>("history.status")) as unknown as HistoryStatus;
  return typeof status.folder === "string" ? status : null;
};
/** `movedAside`: where a damaged file was set aside this run, a new one started in its place. */
export const listSaved = (page: ListPage = {}) =>
  callHistory<{ conversations: SavedConversation[]; movedAside?: string }>("history.list", { ...page });
export const loadSaved = (conversationId: string) => callHistory<{ messages: SavedMessage[] }>("history.load", { conversationId });
export const exportSaved = () => callHistory<{ file: string; folder: string }>("history.export", {});

/** One saved conversation a search found, at its best match. */
export interface SearchResult {
  conversationId: string;
  title: string;
  updatedAt: number;
  /** Null when only the title matched. */
  messageId: string | null;
  /** An excerpt of the saved text around the match, "…" where it was cut. */
  snippet: string;
  /** [start, end) offsets into `snippet`, in UTF-16 code units, of the matched words. */
  marks: [number, number][];
}
