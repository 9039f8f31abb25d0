import { create } from "zustand";
import * as saved from "@/lib/history/intent";
import { generateId } from "@/lib/utils";
import { replaceConversation, withMessage } from "./records";
import { replyActions } from "./replies";
import type {
  Conversation,
  FontSize,
  Language,
  Message,
  PendingReply,
  ReplyState,
  Role,
  Theme,
  Toast,
  ToastType,
  User,
} from "./types";

export type * from "./types";

export const NEW_CHAT_TITLE = "New Chat";
/** The fixed reply of regenerate and edit-and-resubmit (no model is contacted). */
export const REGENERATED_REPLY = "This feature will be connected to an AI backend soon. Stay tuned!";
export const TOAST_LIFETIME_MS = 3000;
export { STREAM_TICK_MS } from "./replies";
const TITLE_MAX_CHARS = 40;
const MIN_PASSWORD_LENGTH = 6;

/** What a new message may carry besides its role and text. */
export type MessageFields = Partial<Omit<Message, "id" | "role" | "content">>;

/** The details of a message that change after it is written. */
export type MessageDetails = Partial<Pick<Message, "feedback" | "modelReply">>;

/** How a reply ends: its text, its state and what the model reported. */
export interface ReplyEnd {
  content: string;
  reasoning?: string;
  state: Exclude<ReplyState, "streaming">;
  modelReply?: Message["modelReply"];
  failure?: Message["failure"];
}

export interface AppData {
  isAuthenticated: boolean;
  user: User | null;
  /** Newest created first. */
  conversations: Conversation[];
  activeConversationId: string | null;
  isSidebarOpen: boolean;
  isSettingsOpen: boolean;
  theme: Theme;
  language: Language;
  /** True exactly while `pendingReplies` holds a reply (or set by hand). */
  isTyping: boolean;
  /** The replies on their way, by the id of the message they write into. */
  pendingReplies: Readonly<Record<string, PendingReply>>;
  /** Oldest first. */
  toasts: Toast[];
  showScrollToBottom: boolean;
  fontSize: FontSize;
  aiModel: string;
  /** Held in memory for this page load only; never persisted, logged or exported. */
  apiKey: string;
  saveHistory: boolean;
  shareData: boolean;
  notifications: boolean;
}

export interface AppActions {
  login: (email: string, password: string) => boolean;
  signup: (name: string, email: string, password: string) => boolean;
  logout: () => void;
  updateProfile: (fields: Partial<User>) => void;

  createConversation: () => string;
  deleteConversation: (conversationId: string) => void;
  setActiveConversation: (conversationId: string) => void;
  renameConversation: (conversationId: string, title: string) => void;
  clearAllConversations: () => void;

  addMessage: (conversationId: string, role: Role, content: string) => void;
  /** Appends a message with more than its text and returns its id. */
  insertMessage: (conversationId: string, role: Role, content: string, fields?: MessageFields) => string;
  /** In memory only, as are patchMessage and setMessageStreaming: what is kept goes through the actions that say what changed. */
  updateMessage: (conversationId: string, messageId: string, content: string) => void;
  /** Changes a message's fields in place; the conversation keeps its updatedAt. */
  patchMessage: (conversationId: string, messageId: string, fields: MessageFields & { content?: string }) => void;
  /** A streaming reply's text so far (drawn at most once a frame). */
  setReplyText: (conversationId: string, messageId: string, content: string, reasoning?: string) => void;
  /** A reply has ended, as `end` says. */
  finishReply: (conversationId: string, messageId: string, end: ReplyEnd) => void;
  /** Sets or (with undefined) takes away details of a message: the user's mark, the model's footer. */
  setMessageDetails: (conversationId: string, messageId: string, details: MessageDetails) => void;
  setMessageStreaming: (conversationId: string, messageId: string, isStreaming: boolean) => void;
  /** Sets the direction a message's text is drawn in ("auto": each block its own); updatedAt stays. */
  setMessageDirection: (conversationId: string, messageId: string, direction: "auto" | "rtl" | "ltr") => void;
  deleteMessage: (conversationId: string, messageId: string) => void;
  regenerateMessage: (conversationId: string, messageId: string) => void;
  editUserMessage: (conversationId: string, messageId: string, newContent: string) => void;
  /**
   * Drops the messages from `messageId` on, or only those after it when `edited` gives it new
   * text; false when there is no such message.
   */
  rewindConversation: (conversationId: string, messageId: string, edited?: string) => boolean;
  streamAIResponse: (conversationId: string, fullText: string) => void;

  /** Records a reply on its way: isTyping is true until it ends or is cancelled. */
  beginReply: (messageId: string, reply: PendingReply) => void;
  /** Forgets a reply that has ended by itself. */
  endReply: (messageId: string) => void;
  /** Tells that a reply waits as its server asked, in seconds; undefined once it goes on. */
  setReplyWait: (messageId: string, seconds: number | undefined) => void;
  /** Ends the chosen replies now (each keeps what it has shown); returns how many. */
  cancelReplies: (which: (reply: PendingReply) => boolean) => number;

  toggleSidebar: () => void;
  setSidebarOpen: (open: boolean) => void;
  toggleSettings: () => void;
  setTheme: (theme: Theme) => void;
  setLanguage: (language: Language) => void;
  setIsTyping: (isTyping: boolean) => void;
  setShowScrollToBottom: (show: boolean) => void;
  addToast: (type: ToastType, message: string) => void;
  removeToast: (toastId: string) => void;
  setFontSize: (fontSize: FontSize) => void;
  setAIModel: (model: string) => void;
  setApiKey: (key: string) => void;
  setSaveHistory: (value: boolean) => void;
  setShareData: (value: boolean) => void;
  setNotifications: (value: boolean) => void;
}

export type AppState = AppData & AppActions;

export type SetConversations = (change: (list: Conversation[]) => Conversation[]) => void;

const initialData: AppData = {
  isAuthenticated: false,
  user: null,
  conversations: [],
  activeConversationId: null,
  isSidebarOpen: true,
  isSettingsOpen: false,
  theme: "dark",
  language: "en",
  isTyping: false,
  pendingReplies: {},
  toasts: [],
  showScrollToBottom: false,
  fontSize: "medium",
  aiModel: "nakhlora",
  apiKey: "",
  saveHistory: true,
  shareData: false,
  notifications: true,
};

/** Counts characters by code point so an emoji is never cut in half. */
function titleFromFirstMessage(content: string): string {
  const chars = Array.from(content);
  return chars.length > TITLE_MAX_CHARS ? `${chars.slice(0, TITLE_MAX_CHARS).join("")}...` : content;
}

function definedFields<T extends object>(fields: Partial<T>): Partial<T> {
  return Object.fromEntries(Object.entries(fields).filter(([, v]) => v !== undefined)) as Partial<T>;
}

export const useAppStore = create<AppState>()((set, get) => {
  /** Applies a change to the conversation list; no update at all when it keeps the list. */
  const setConversations: SetConversations = (change) =>
    set((state) => {
      const conversations = change(state.conversations);
      return conversations === state.conversations ? state : { conversations };
    });

  return {
    ...initialData,

    login: (email, password) => {
      if (!email || password.length < MIN_PASSWORD_LENGTH) return false;
      const at = email.indexOf("@");
      const name = at < 0 ? email : email.slice(0, at);
      set({ isAuthenticated: true, user: { id: generateId(), name, email, plan: "free" } });
      return true;
    },

    signup: (name, email, password) => {
      if (!name || !email || password.length < MIN_PASSWORD_LENGTH) return false;
      set({ isAuthenticated: true, user: { id: generateId(), name, email, plan: "free" } });
      return true;
    },

    // The settings panel closes too: it belongs to the user who leaves.
    logout: () => {
      set({ isAuthenticated: false, user: null, conversations: [], activeConversationId: null, isSettingsOpen: false });
      get().cancelReplies(() => true);
    },

    updateProfile: (fields) =>
      set((state) => (state.user ? { user: { ...state.user, ...definedFields(fields) } } : state)),

    createConversation: () => {
      const now = new Date();
      const conversation: Conversation = {
        id: generateId(),
        title: NEW_CHAT_TITLE,
        messages: [],
        createdAt: now,
        updatedAt: new Date(now),
      };
      set((state) => ({
        conversations: [conversation, ...state.conversations],
        activeConversationId: conversation.id,
      }));
      return conversation.id;
    },

    deleteConversation: (conversationId) => {
      set((state) => {
        const remaining = state.conversations.filter((c) => c.id !== conversationId);
        const conversations =
          remaining.length === state.conversations.length ? state.conversations : remaining;
        // The newest remaining conversation takes over, not the deleted one's neighbour.
        const activeConversationId =
          state.activeConversationId === conversationId
            ? (conversations[0]?.id ?? null)
            : state.activeConversationId;
        if (
          conversations === state.conversations &&
          activeConversationId === state.activeConversationId
        ) {
          return state;
        }
        return { conversations, activeConversationId };
      });
      saved.deleted(conversationId);
      get().cancelReplies((reply) => reply.conversationId === conversationId);
      get().addToast("info", "Conversation deleted");
    },

    setActiveConversation: (conversationId) => set({ activeConversationId: conversationId }),

    renameConversation: (conversationId, title) => {
      setConversations((list) =>
        replaceConversation(list, conversationId, (c) => ({ ...c, title, updatedAt: new Date() })),
      );
      saved.renamed(conversationId);
    },

    clearAllConversations: () => {
      set({ conversations: [], activeConversationId: null });
      saved.cleared();
      get().cancelReplies(() => true);
      get().addToast("info", "All conversations cleared");
    },

    addMessage: (conversationId, role, content) => {
      get().insertMessage(conversationId, role, content);
    },

    insertMessage: (conversationId, role, content, fields) => {
      const now = new Date();
      const message: Message = { id: generateId(), role, content, timestamp: now, isStreaming: false, ...fields };
      // A message of files alone is named after its first file.
      const titleText = content || (fields?.attachments?.[0]?.name ?? "");
      setConversations((list) =>
        replaceConversation(list, conversationId, (c) => ({
          ...c,
          title:
            c.messages.length === 0 && role === "user" ? titleFromFirstMessage(titleText) : c.title,
          messages: [...c.messages, message],
          updatedAt: new Date(now),
        })),
      );
      saved.messageAdded(conversationId, message.id);
      return message.id;
    },

    updateMessage: (conversationId, messageId, content) =>
      setConversations((list) =>
        replaceConversation(list, conversationId, (c) => ({
          ...withMessage(c, messageId, (m) => ({ ...m, content })),
          updatedAt: new Date(),
        })),
      ),

    patchMessage: (conversationId, messageId, fields) =>
      setConversations((list) =>
        replaceConversation(list, conversationId, (c) => withMessage(c, messageId, (m) => ({ ...m, ...fields }))),
      ),

    setReplyText: (conversationId, messageId, content, reasoning) => {
      setConversations((list) =>
        replaceConversation(list, conversationId, (c) =>
          withMessage(c, messageId, (m) => (reasoning === undefined ? { ...m, content } : { ...m, content, reasoning })),
        ),
      );
      saved.replyGrew(messageId);
    },

    finishReply: (conversationId, messageId, end) => {
      setConversations((list) =>
        replaceConversation(list, conversationId, (c) =>
          withMessage(c, messageId, (m) => ({ ...m, ...definedFields(end), isStreaming: false })),
        ),
      );
      saved.messageFinished(conversationId, messageId);
    },

    setMessageDetails: (conversationId, messageId, details) => {
      setConversations((list) =>
        replaceConversation(list, conversationId, (c) => withMessage(c, messageId, (m) => ({ ...m, ...details }))),
      );
      saved.detailsChanged(conversationId, messageId, details);
    },

    setMessageStreaming: (conversationId, messageId, isStreaming) =>
      setConversations((list) =>
        replaceConversation(list, conversationId, (c) =>
          withMessage(c, messageId, (m) => ({ ...m, isStreaming })),
        ),
      ),

    setMessageDirection: (conversationId, messageId, direction) => {
      setConversations((list) =>
        replaceConversation(list, conversationId, (c) =>
          withMessage(c, messageId, ({ direction: _before, ...m }) => (direction === "auto" ? m : { ...m, direction })),
        ),
      );
      saved.detailsChanged(conversationId, messageId, { direction: direction === "auto" ? undefined : direction });
    },

    deleteMessage: (conversationId, messageId) => {
      const wasLast = get().conversations.find((c) => c.id === conversationId)?.messages.at(-1)?.id === messageId;
      setConversations((list) =>
        replaceConversation(list, conversationId, (c) => {
          const messages = c.messages.filter((m) => m.id !== messageId);
          return {
            ...c,
            messages: messages.length === c.messages.length ? c.messages : messages,
            updatedAt: new Date(),
          };
        }),
      );
      if (wasLast) saved.truncated(conversationId, messageId, false);
      else saved.messageRemoved(conversationId);
    },

    regenerateMessage: (conversationId, messageId) => {
      if (get().rewindConversation(conversationId, messageId)) {
        get().addMessage(conversationId, "assistant", REGENERATED_REPLY);
      }
    },

    editUserMessage: (conversationId, messageId, newContent) => {
      if (get().rewindConversation(conversationId, messageId, newContent)) {
        get().addMessage(conversationId, "assistant", REGENERATED_REPLY);
      }
    },

    rewindConversation: (conversationId, messageId, edited) => {
      const conversation = get().conversations.find((c) => c.id === conversationId);
      const index = conversation?.messages.findIndex((m) => m.id === messageId) ?? -1;
      if (!conversation || index < 0) return false;
      const kept = conversation.messages.slice(0, index);
      if (edited !== undefined) kept.push({ ...conversation.messages[index], content: edited });
      setConversations((list) =>
        replaceConversation(list, conversationId, (c) => ({
          ...c,
          messages: kept,
          updatedAt: new Date(),
        })),
      );
      saved.truncated(conversationId, messageId, edited !== undefined);
      return true;
    },

    ...replyActions(set, get, setConversations),

    toggleSidebar: () => set((state) => ({ isSidebarOpen: !state.isSidebarOpen })),
    setSidebarOpen: (open) => set({ isSidebarOpen: open }),
    toggleSettings: () => set((state) => ({ isSettingsOpen: !state.isSettingsOpen })),
    setTheme: (theme) => set({ theme }),
    setLanguage: (language) => set({ language }),
    setIsTyping: (isTyping) => set({ isTyping }),
    setShowScrollToBottom: (show) => set({ showScrollToBottom: show }),

    addToast: (type, message) => {
      const toast: Toast = { id: generateId(), type, message };
      set((state) => ({ toasts: [...state.toasts, toast] }));
      setTimeout(() => get().removeToast(toast.id), TOAST_LIFETIME_MS);
    },

    removeToast: (toastId) =>
      set((state) => {
        const toasts = state.toasts.filter((t) => t.id !== toastId);
        return toasts.length === state.toasts.length ? state : { toasts };
      }),

    setFontSize: (fontSize) => set({ fontSize }),
    setAIModel: (model) => set({ aiModel: model }),
    setApiKey: (key) => set({ apiKey: key }),
    setSaveHistory: (value) => set({ saveHistory: value }),
    setShareData: (value) => set({ shareData: value }),
    setNotifications: (value) => set({ notifications: value }),
  };
});
