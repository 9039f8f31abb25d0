// The one writer of the saved history. The store's actions say here what the user did (a
// conversation begun, a message added, a reply's text grown or ended, a rename, a mark, an edit,
// a delete, Clear All), and each becomes operations in the outbox; nothing is worked out from how
// a list changed. What is kept goes only while a model is connected, "Save Chat History" is on
// and a user is signed in; deletes and clears go whenever the host is there, since the file may
// hold what is deleted whatever the connection.
import { translate, type TranslationKey } from "@/i18n";
import { getModelConnection } from "@/lib/connection";
import { LIMITS } from "@/lib/limits";
import type { AppData, AppActions, Conversation, Message } from "@/store";
import { callHistory, canKeepHistory, type HistoryError, type HistoryErrorKind } from "./bridge";
import { PIECE_CHARS, detailsOf, pieceEnd, settledLength, stateOf } from "./codec";
import { Outbox, type Op } from "./outbox";
import { setHistoryTrouble } from "./status";

/** A streaming reply's text goes at most this often. */
export const FLUSH_MS = 1000;
// Code points; at most 4 bytes each, within the host's limit in bytes.
const TITLE_MAX_CHARS = LIMITS.titleChars;
// After this many failures in a row Settings → Data tells of it.
const LASTING_FAILURES = 4;

const ERROR_TEXT: Partial<Record<HistoryErrorKind, TranslationKey>> = {
  unavailable: "historyUnavailable",
  full: "historyFull",
  damaged: "historyStoppedToast",
  stopped: "historyStoppedToast",
  newer: "historyNewer",
};

export interface HistoryWorkspace {
  getState(): Pick<AppData, "isAuthenticated" | "saveHistory" | "conversations" | "language"> & Pick<AppActions, "addToast">;
}

type Field = "content" | "reasoning";

/** What of a streaming reply the outbox holds already, in UTF-16 code units. */
interface Stream {
  conversationId: string;
  content: number;
  reasoning: number;
}

let workspace: HistoryWorkspace | null = null;
let outbox: Outbox | null = null;
const streams = new Map<string, Stream>();
const grown = new Set<string>();
let flushTimer: ReturnType<typeof setTimeout> | null = null;
// Whether the user was told of the failure being retried now: once a run of failures.
let told = false;
let clears = 0;

/** Bumped by every Clear All: a list asked for before one is stale. */
export const clearsSoFar = () => clears;

function toast(error: HistoryError): void {
  if (!workspace) return;
  const state = workspace.getState();
  state.addToast("error", translate(state.language, ERROR_TEXT[error.kind] ?? "historyFailed"));
}

function newOutbox(): Outbox {
  return new Outbox((op) => callHistory(op.command, op.args), recover, {
    retrying: (error, attempts) => {
      // Busy passes by itself (another write, the queue draining at exit): not worth a word.
      if (!told && error.kind !== "busy") {
        told = true;
        toast(error);
      }
      if (attempts >= LASTING_FAILURES) setHistoryTrouble({ phase: "retrying", error });
    },
    recovered: () => {
      told = false;
      setHistoryTrouble(null);
    },
    stopped: (error) => {
      toast(error);
      setHistoryTrouble({ phase: "stopped", error });
    },
    dropped: (_op, error) => setHistoryTrouble({ phase: "dropped", error }),
  });
}

function queue(): Outbox {
  return (outbox ??= newOutbox());
}

function push(...ops: Op[]): void {
  if (ops.length > 0) queue().push(...ops);
}

/**
 * Binds the module to the workspace it keeps (null lets go). A fresh outbox replaces one that
 * holds nothing or was stopped; one still trying keeps its operations.
 */
export function bindHistory(next: HistoryWorkspace | null): void {
  workspace = next;
  forgetStreams();
  if (next && (!outbox || outbox.pending === 0 || outbox.stoppedBy)) outbox = newOutbox();
}

/** Resolves once everything asked for so far is in the file (or writing has stopped). */
export function historyWritten(): Promise<void> {
  return outbox ? outbox.idle() : Promise.resolve();
}

/** Whether what the user writes is kept now. */
export function keeping(): boolean {
  if (!workspace || !canKeepHistory()) return false;
  const state = workspace.getState();
  return state.isAuthenticated && state.saveHistory && getModelConnection().connected;
}

/** Saving has stopped (switch, connection, sign-out): a reply's appends end with it. */
export function forgetStreams(): void {
  streams.clear();
  grown.clear();
  if (flushTimer) clearTimeout(flushTimer);
  flushTimer = null;
}

function find(conversationId: string, messageId?: string): { c?: Conversation; m?: Message } {
  const c = workspace?.getState().conversations.find((x) => x.id === conversationId);
  if (!c || messageId === undefined) return { c };
  // A reply on its way is the last message, or near it.
  for (let i = c.messages.length - 1; i >= 0; i--) if (c.messages[i].id === messageId) return { c, m: c.messages[i] };
  return { c };
}

const time = (d: Date) => new Date(d).getTime();
const title = (c: Conversation) => Array.from(c.title).slice(0, TITLE_MAX_CHARS).join("");

function appendOps(conversationId: string, messageId: string, field: Field, text: string, from: number, to = text.length): Op[] {
  const ops: Op[] = [];
  for (let offset = from; offset < to; ) {
    const end = Math.min(to, pieceEnd(text, offset));
    ops.push({ command: "history.appendText", args: { conversationId, messageId, field, offset, text: text.slice(offset, end) } });
    offset = end;
  }
  return ops;
}

function createOp(c: Conversation): Op {
  return {
    command: "history.createConversation",
    args: { conversationId: c.id, title: title(c), createdAt: time(c.createdAt), updatedAt: time(c.updatedAt) },
  };
}

/**
 * The message as it is now: `addMessage` with the first part of its texts (the host replaces a
 * message it holds already), the rest appended. A streaming one continues from there.
 */
function wholeMessageOps(c: Conversation, m: Message): Op[] {
  const content = m.isStreaming ? m.content.slice(0, settledLength(m.content)) : m.content;
  const reasoning = m.reasoning ?? "";
  // The files' texts fill most of one operation already: the message's own texts follow them.
  const room = m.attachments?.length ? 0 : PIECE_CHARS;
  const contentFirst = pieceEnd(content, 0, room);
  const reasoningFirst = pieceEnd(reasoning, 0, room - contentFirst);
  const message: Record<string, unknown> = {
    id: m.id,
    role: m.role,
    content: content.slice(0, contentFirst),
    timestamp: time(m.timestamp),
    state: stateOf(m),
    details: detailsOf(m),
  };
  if (reasoning) message.reasoning = reasoning.slice(0, reasoningFirst);
  if (m.isStreaming) {
    const was = streams.get(m.id);
    const reasoningNow = settledLength(reasoning);
    streams.set(m.id, {
      conversationId: c.id,
      content: Math.max(was?.content ?? 0, content.length),
      reasoning: Math.max(was?.reasoning ?? 0, reasoningNow),
    });
  }
  return [
    { command: "history.addMessage", args: { conversationId: c.id, updatedAt: time(c.updatedAt), message } },
    ...appendOps(c.id, m.id, "content", content, contentFirst),
    ...appendOps(c.id, m.id, "reasoning", reasoning, reasoningFirst, m.isStreaming ? settledLength(reasoning) : reasoning.length),
  ];
}

function conversationOps(c: Conversation): Op[] {
  return [
    createOp(c),
    ...c.messages.flatMap((m) => wholeMessageOps(c, m)),
    { command: "history.retain", args: { conversationId: c.id, messageIds: c.messages.map((m) => m.id), updatedAt: time(c.updatedAt) } },
  ];
}

// The file lacks what an operation names: the conversation (it may lack that too) goes whole. An
// append it holds a different length for is resent from that length when this one has what
// follows it, and skipped when the file has it all already; otherwise the message goes whole.
function recover(op: Op, error: HistoryError): Op[] {
  const { conversationId, messageId } = op.args as { conversationId: string; messageId?: string };
  const id = messageId ?? (op.args.message as { id: string } | undefined)?.id;
  const { c, m } = find(conversationId, id);
  if (!c || !m) return [];
  if (error.kind !== "mismatch") return conversationOps(c);
  if (op.command === "history.appendText" && typeof error.length === "number") {
    const { offset, text } = op.args as { offset: number; text: string };
    const end = offset + text.length;
    if (error.length >= end) return [];
    if (error.length >= offset) return [{ ...op, args: { ...op.args, offset: error.length, text: text.slice(error.length - offset) } }];
  }
  return wholeMessageOps(c, m);
}

/** A message was added; on a conversation's first one, the conversation is made first. */
export function messageAdded(conversationId: string, messageId: string): void {
  if (!keeping()) return;
  const { c, m } = find(conversationId, messageId);
  if (!c || !m) return;
  push(...(c.messages.length === 1 ? [createOp(c)] : []), ...wholeMessageOps(c, m));
}

/** A streaming reply's text grew: kept within the next second. Cheap enough for every frame. */
export function replyGrew(messageId: string): void {
  if (!streams.has(messageId)) return;
  grown.add(messageId);
  flushTimer ??= setTimeout(flushGrown, FLUSH_MS);
}

function flushGrown(): void {
  flushTimer = null;
  const ids = [...grown];
  grown.clear();
  if (!keeping()) return;
  for (const id of ids) {
    const stream = streams.get(id);
    const m = stream && find(stream.conversationId, id).m;
    if (!stream || !m) continue;
    const content = settledLength(m.content);
    const reasoning = settledLength(m.reasoning ?? "");
    push(
      ...appendOps(stream.conversationId, id, "reasoning", m.reasoning ?? "", stream.reasoning, reasoning),
      ...appendOps(stream.conversationId, id, "content", m.content, stream.content, content),
    );
    stream.content = Math.max(stream.content, content);
    stream.reasoning = Math.max(stream.reasoning, reasoning);
  }
}

/** A reply ended: the rest of its text, its state and its details in one write. */
export function messageFinished(conversationId: string, messageId: string): void {
  const stream = streams.get(messageId);
  streams.delete(messageId);
  grown.delete(messageId);
  if (!keeping()) return;
  const { c, m } = find(conversationId, messageId);
  if (!c || !m) return;
  // Not kept while it streamed (saving began at its end, or it never streamed): kept whole.
  if (!stream) return push(...wholeMessageOps(c, m));
  const reasoning = m.reasoning ?? "";
  const contentTail = m.content.length - stream.content;
  const reasoningTail = reasoning.length - stream.reasoning;
  const args: Record<string, unknown> = { conversationId, messageId, updatedAt: time(c.updatedAt), state: stateOf(m), details: detailsOf(m) };
  if (contentTail + reasoningTail <= PIECE_CHARS) {
    if (contentTail > 0) args.content = { offset: stream.content, text: m.content.slice(stream.content) };
    if (reasoningTail > 0) args.reasoning = { offset: stream.reasoning, text: reasoning.slice(stream.reasoning) };
    return push({ command: "history.finishMessage", args });
  }
  push(
    ...appendOps(conversationId, messageId, "reasoning", reasoning, stream.reasoning),
    ...appendOps(conversationId, messageId, "content", m.content, stream.content),
    { command: "history.finishMessage", args },
  );
}

export function renamed(conversationId: string): void {
  const { c } = find(conversationId);
  if (!c || !keeping()) return;
  push({ command: "history.rename", args: { conversationId, title: title(c), updatedAt: time(c.updatedAt) } });
}

/** Some of a message's details changed: `details` names them, undefined for one taken away. */
export function detailsChanged(conversationId: string, messageId: string, details: Record<string, unknown>): void {
  if (!keeping()) return;
  const merged = Object.fromEntries(Object.entries(details).map(([key, value]) => [key, value ?? null]));
  push({ command: "history.updateDetails", args: { conversationId, messageId, details: merged } });
}

/**
 * The messages after `messageId` went, and `messageId` itself unless `keep`; with `keep`, the
 * message's text may have changed (an edit).
 */
export function truncated(conversationId: string, messageId: string, keep: boolean): void {
  if (!keeping()) return;
  const { c, m } = find(conversationId, messageId);
  const updatedAt = c ? time(c.updatedAt) : Date.now();
  const args: Record<string, unknown> = { conversationId, messageId, keep, updatedAt };
  if (!keep || !c || !m) return push({ command: "history.truncate", args });
  if (m.content.length <= PIECE_CHARS) return push({ command: "history.truncate", args: { ...args, content: m.content } });
  push({ command: "history.truncate", args }, ...wholeMessageOps(c, m));
}

/** One message went from inside the conversation (not its end): the rest are kept. */
export function messageRemoved(conversationId: string): void {
  const { c } = find(conversationId);
  if (!c || !keeping()) return;
  push({ command: "history.retain", args: { conversationId, messageIds: c.messages.map((m) => m.id), updatedAt: time(c.updatedAt) } });
}

export function deleted(conversationId: string): void {
  for (const [id, stream] of streams) if (stream.conversationId === conversationId) streams.delete(id);
  if (canKeepHistory()) push({ command: "history.delete", args: { conversationId } });
}

/** Every conversation went (Clear All): from the file too. */
export function cleared(): void {
  clears++;
  savedDeleted();
}

/** What was saved goes from the file (`done` once it has); the workspace keeps its conversations. */
export function savedDeleted(done?: () => void): void {
  forgetStreams();
  if (canKeepHistory()) push({ command: "history.clear", args: {}, done });
}

/**
 * Saving begins (a model connected, the switch on again): every conversation in memory whose
 * messages are loaded is kept whole, and what the file held of it beyond them goes.
 */
export function savingBegan(): void {
  if (!keeping()) return;
  for (const c of workspace!.getState().conversations) {
    if (!c.load && c.messages.length > 0) push(...conversationOps(c));
  }
}
