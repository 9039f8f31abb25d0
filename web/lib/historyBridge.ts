// Client for the host's history commands: the conversations of connected mode, kept by the host
// in a file of its own. Outside the desktop host nothing is kept.
import type { HostBridge } from "@/lib/host";

export type HistoryErrorKind = "unavailable" | "full" | "damaged" | "newer" | "failed";

export interface HistoryError {
  kind: HistoryErrorKind;
  message: string;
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
  timestamp: number;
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

export interface SaveMessageArgs {
  conversationId: string;
  title: string;
  createdAt: number;
  updatedAt: number;
  index: number;
  message: SavedMessage;
  /** The messages after this one go (an edit, a regenerated reply). */
  truncate?: boolean;
}

function hostBridge(): HostBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__HOST_BRIDGE__;
}

/** Whether a history can be kept at all (only inside the desktop host). */
export function canKeepHistory(): boolean {
  return hostBridge() !== undefined;
}

// A rejection (a host without the history, a message too large), or an answer that is no answer,
// reads as a failure like any other.
async function ask<T>(command: string, args?: Record<string, unknown>): Promise<T | HistoryAnswer<never>> {
  const bridge = hostBridge();
  if (!bridge) return { ok: false, error: { kind: "unavailable", message: "not running inside the desktop host" } };
  try {
    const answer = await bridge.call(command, args);
    if (answer !== null && typeof answer === "object") return answer as T;
    return { ok: false, error: { kind: "failed", message: `no answer to ${command}` } };
  } catch (error) {
    return { ok: false, error: { kind: "failed", message: String(error) } };
  }
}

export const historyStatus = () => ask<HistoryStatus>("history.status");
/** `movedAside`: where a damaged file was set aside this run, a new one started in its place. */
export const listSaved = (page: ListPage = {}) =>
  ask<HistoryAnswer<{ conversations: SavedConversation[]; movedAside?: string }>>("history.list", { ...page });
export const loadSaved = (conversationId: string) =>
  ask<HistoryAnswer<{ messages: SavedMessage[] }>>("history.load", { conversationId });
export const saveMessage = (args: SaveMessageArgs) =>
  ask<HistoryAnswer<object>>("history.saveMessage", args as unknown as Record<string, unknown>);
export const renameSaved = (conversationId: string, title: string, updatedAt: number) =>
  ask<HistoryAnswer<{ found: boolean }>>("history.rename", { conversationId, title, updatedAt });
export const deleteSaved = (conversationId: string) =>
  ask<HistoryAnswer<{ found: boolean }>>("history.delete", { conversationId });
export const clearSaved = () => ask<HistoryAnswer<{ size: number }>>("history.clear");
