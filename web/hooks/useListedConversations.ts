import { useRef } from "react";
import { useAppStore, type AppState, type Conversation } from "@/store";

/** Whether two lists show alike in the sidebar: the same conversations, titles and times, in order. */
function listsAlike(a: readonly Conversation[], b: readonly Conversation[]): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  return a.every((c, i) => {
    const d = b[i];
    return c === d || (c.id === d.id && c.title === d.title && c.updatedAt === d.updatedAt && c.createdAt === d.createdAt);
  });
}

/**
 * The conversations as the sidebar lists them. A streaming reply changes its conversation's
 * record every frame without changing its title or times: the list kept from before stands for
 * it then, so the sidebar is not grouped and drawn again each frame (with thousands of saved
 * conversations, that would be most of the frame's work).
 */
export function useListedConversations(): Conversation[] {
  const kept = useRef<Conversation[] | null>(null);
  return useAppStore((state: AppState) => {
    if (kept.current === null || !listsAlike(kept.current, state.conversations)) kept.current = state.conversations;
    return kept.current;
  });
}
