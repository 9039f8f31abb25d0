import { useAppStore, type AppState } from "@/store";

/** The fixed reply to every message sent (no model is contacted). */
export const SEND_REPLY = "This feature will connect to an AI backend. Stay tuned!";

type Actions = "activeConversationId" | "conversations" | "createConversation" | "addMessage" | "setMessageStreaming" | "setIsTyping";

interface StoreAccess {
  getState(): Pick<AppState, Actions>;
}

/**
 * Puts the user's text into the active conversation (creating one when none is active) and the
 * fixed reply at once after it. Picked files are neither stored nor shown.
 */
export function sendMessage(text: string, store: StoreAccess = useAppStore): void {
  const state = store.getState();
  const conversationId = state.activeConversationId ?? state.createConversation();
  state.addMessage(conversationId, "user", text);
  state.addMessage(conversationId, "assistant", SEND_REPLY);
}

/**
 * Ends the simulated reply started last: its timer stops between two ticks, and the message
 * keeps the text revealed so far.
 */
export function stopGeneration(store: StoreAccess = useAppStore): void {
  if ("__streamInterval" in globalThis) {
    clearInterval(globalThis.__streamInterval);
    delete globalThis.__streamInterval;
  }
  const state = store.getState();
  const active = state.conversations.find((c) => c.id === state.activeConversationId);
  const streaming = active?.messages.find((m) => m.isStreaming);
  if (active && streaming) state.setMessageStreaming(active.id, streaming.id, false);
  state.setIsTyping(false);
}
