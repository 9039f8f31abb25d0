import { canConnect } from "@/lib/modelBridge";
import { useAppStore, type AppState } from "@/store";
import { getModelConnection } from "./connection";
import { isModelConnected } from "./modelConnection";
import { startModelReply, type ReplyStore } from "./modelReply";
import { readForModel } from "./pickedFiles";

/** The fixed reply to every message sent (no model is contacted). */
export const SEND_REPLY = "This feature will connect to an AI backend. Stay tuned!";

type Actions =
  | "activeConversationId"
  | "addMessage"
  | "createConversation"
  | "pendingReplies"
  | "cancelReplies"
  | "isTyping"
  | "setIsTyping"
  | "rewindConversation"
  | "regenerateMessage"
  | "editUserMessage";

interface StoreAccess extends ReplyStore {
  getState(): ReturnType<ReplyStore["getState"]> & Pick<AppState, Actions>;
}

/**
 * Runs `connected` when replies come from the user's model, `placeholder` otherwise. Outside the
 * desktop host no model can be connected: the placeholder runs at once.
 */
function byConnection(connected: () => void, placeholder: () => void): void {
  if (!canConnect()) return placeholder();
  isModelConnected().then(
    (yes) => (yes ? connected() : placeholder()),
    () => placeholder(),
  );
}

/** The fixed reply in place of a model's, should the host say that none is connected after all. */
function placeholderUnlessConnected(conversationId: string, store: StoreAccess): () => Promise<(() => void) | null> {
  return async () =>
    (await isModelConnected().catch(() => false)) ? null : () => store.getState().addMessage(conversationId, "assistant", SEND_REPLY);
}

/**
 * Puts the user's text into the active conversation (creating one when none is active) and
 * answers it. Without a model, the fixed reply follows at once and picked files are neither
 * stored nor shown; with one, the text files go with the message and the model's reply streams in.
 * While the workspace knows a model to be connected, a message without files is answered at once,
 * without first asking the host again: the host refuses a reply when it has no connection, and
 * the fixed reply follows then.
 */
export function sendMessage(text: string, files: readonly File[] = [], store: StoreAccess = useAppStore): void {
  const state = store.getState();
  // A saved conversation whose messages are not in yet takes nothing: the model would get half of it.
  if (state.conversations.find((c) => c.id === state.activeConversationId)?.load) return;
  const conversationId = state.activeConversationId ?? state.createConversation();
  if (files.length === 0 && canConnect() && getModelConnection().connected) {
    state.addMessage(conversationId, "user", text);
    startModelReply(conversationId, store, { otherwise: placeholderUnlessConnected(conversationId, store) });
    return;
  }
  byConnection(
    async () => {
      const attachments = files.length ? await readForModel(files, store) : [];
      store.getState().insertMessage(conversationId, "user", text, attachments.length ? { attachments } : undefined);
      startModelReply(conversationId, store);
    },
    () => {
      store.getState().addMessage(conversationId, "user", text);
      store.getState().addMessage(conversationId, "assistant", SEND_REPLY);
    },
  );
}

/** Answers again from the reply `messageId` on: the model is asked with the conversation before it. */
export function regenerateReply(conversationId: string, messageId: string, store: StoreAccess = useAppStore): void {
  byConnection(
    () => {
      if (store.getState().rewindConversation(conversationId, messageId)) startModelReply(conversationId, store);
    },
    () => store.getState().regenerateMessage(conversationId, messageId),
  );
}

/** Gives a user's message new text, drops what followed it and answers it again. */
export function resendEdited(conversationId: string, messageId: string, text: string, store: StoreAccess = useAppStore): void {
  byConnection(
    () => {
      if (store.getState().rewindConversation(conversationId, messageId, text)) startModelReply(conversationId, store);
    },
    () => store.getState().editUserMessage(conversationId, messageId, text),
  );
}

/**
 * Ends the reply streaming in the active conversation, or, when none streams there, every
 * reply on its way wherever it is; each keeps the text it has shown.
 */
export function stopGeneration(store: StoreAccess = useAppStore): void {
  const state = store.getState();
  const here = state.activeConversationId;
  if (state.cancelReplies((reply) => reply.conversationId === here) === 0) state.cancelReplies(() => true);
  const after = store.getState();
  if (after.isTyping && Object.keys(after.pendingReplies).length === 0) after.setIsTyping(false);
}
