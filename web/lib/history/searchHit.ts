// The message a search result opened: the conversation view scrolls to it and marks it until the
// user types or scrolls it out of sight. One at a time; the view reads it, the sidebar sets it.
import { useSyncExternalStore } from "react";
import type { AppState, Conversation } from "@/store";
import type { SearchResult } from "./bridge";

export interface SearchHit {
  conversationId: string;
  messageId: string;
}

let hit: SearchHit | null = null;
const listeners = new Set<() => void>();

function setHit(next: SearchHit | null): void {
  if (hit === next) return;
  hit = next;
  for (const listener of listeners) listener();
}

export const clearSearchHit = () => setHit(null);

const subscribe = (listener: () => void) => {
  listeners.add(listener);
  return () => listeners.delete(listener);
};

/** The hit in `conversationId`, or null. */
export function useSearchHit(conversationId: string | null): string | null {
  const now = useSyncExternalStore(subscribe, () => hit, () => null);
  return now && now.conversationId === conversationId ? now.messageId : null;
}

export interface HitStore {
  getState(): Pick<AppState, "conversations" | "setActiveConversation">;
  setState(change: (state: AppState) => Partial<AppState>): void;
}

/**
 * Opens the conversation of `result` at its message. One the list has not brought in yet (its
 * later pages still on their way) joins the list as saved, its messages loaded as it opens.
 */
export function openSearchResult(store: HitStore, result: SearchResult): void {
  const { conversationId, messageId } = result;
  if (!store.getState().conversations.some((c) => c.id === conversationId)) {
    const at = new Date(result.updatedAt);
    const saved: Conversation = { id: conversationId, title: result.title, messages: [], createdAt: at, updatedAt: at, load: "waiting" };
    store.setState((state) => ({ conversations: [...state.conversations, saved] }));
  }
  setHit(messageId === null ? null : { conversationId, messageId });
  store.getState().setActiveConversation(conversationId);
}
