// Replies on their way, each by the id of the message it writes into: the store's record of them
// (isTyping is true exactly while it holds one), their ends and cancels, and the simulated
// reveal of a placeholder reply. A connected model's replies are started by lib/modelReply.ts.
import type { StoreApi } from "zustand";
import { generateId } from "@/lib/utils";
import type { AppActions, AppData, AppState, SetConversations } from "./index";
import { replaceConversation, withMessage } from "./records";
import type { Conversation, Message } from "./types";

export const STREAM_TICK_MS = 15;

declare global {
  /**
   * Handle of the most recently started reveal timer, for tools that end a reveal from outside
   * the page's own controls; removed when that reveal is stopped or cancelled.
   */
  var __streamInterval: ReturnType<typeof setInterval> | undefined;
}

/** The pending replies without one; isTyping follows. */
function withoutReply(state: AppData, messageId: string): Pick<AppData, "pendingReplies" | "isTyping"> {
  const { [messageId]: _ended, ...rest } = state.pendingReplies;
  return { pendingReplies: rest, isTyping: Object.keys(rest).length > 0 };
}

type ReplyActions = Pick<AppActions, "streamAIResponse" | "beginReply" | "endReply" | "setReplyWait" | "cancelReplies">;

export function replyActions(
  set: StoreApi<AppState>["setState"],
  get: StoreApi<AppState>["getState"],
  setConversations: SetConversations,
): ReplyActions {
  return {
    streamAIResponse: (conversationId, fullText) => {
      const now = new Date();
      const messageId = generateId();
      const placeholder: Message = {
        id: messageId,
        role: "assistant",
        content: "",
        timestamp: now,
        isStreaming: true,
      };
      setConversations((list) =>
        replaceConversation(list, conversationId, (c) => ({
          ...c,
          messages: [...c.messages, placeholder],
          updatedAt: new Date(now),
        })),
      );

      // Revealed by code point so a tick never shows half of an emoji.
      const chars = Array.from(fullText);
      let shown = 0;
      const reveal = (list: Conversation[], change: (m: Message) => Message) =>
        replaceConversation(list, conversationId, (c) => withMessage(c, messageId, change));

      const timer = setInterval(() => {
        shown = Math.min(shown + Math.floor(Math.random() * 3) + 2, chars.length);
        const content = chars.slice(0, shown).join("");
        if (shown < chars.length) {
          setConversations((list) => reveal(list, (m) => ({ ...m, content })));
          return;
        }
        // Ends even when the conversation is gone meanwhile: isTyping is always reset.
        clearInterval(timer);
        set((state) => ({
          ...withoutReply(state, messageId),
          conversations: reveal(state.conversations, (m) => ({ ...m, content, isStreaming: false })),
        }));
      }, STREAM_TICK_MS);
      globalThis.__streamInterval = timer;
      get().beginReply(messageId, {
        conversationId,
        cancel: () => {
          clearInterval(timer);
          if (globalThis.__streamInterval === timer) delete globalThis.__streamInterval;
          setConversations((list) => reveal(list, (m) => ({ ...m, isStreaming: false })));
        },
      });
    },

    beginReply: (messageId, reply) =>
      set((state) => ({ pendingReplies: { ...state.pendingReplies, [messageId]: reply }, isTyping: true })),

    endReply: (messageId) =>
      set((state) => (messageId in state.pendingReplies ? withoutReply(state, messageId) : state)),

    setReplyWait: (messageId, seconds) =>
      set((state) => {
        const reply = state.pendingReplies[messageId];
        if (!reply || reply.waitSeconds === seconds) return state;
        return { pendingReplies: { ...state.pendingReplies, [messageId]: { ...reply, waitSeconds: seconds } } };
      }),

    cancelReplies: (which) => {
      const chosen = Object.entries(get().pendingReplies).filter(([, reply]) => which(reply));
      // Forgotten first: a reply's cancel may look at what is still pending.
      for (const [messageId] of chosen) get().endReply(messageId);
      for (const [, reply] of chosen) reply.cancel();
      return chosen.length;
    },
  };
}
