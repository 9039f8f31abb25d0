export interface User {
  id: string;
  name: string;
  email: string;
  plan: string;
}

export type Role = "user" | "assistant";

export interface Message {
  id: string;
  role: Role;
  content: string;
  timestamp: Date;
  isStreaming: boolean;
  /**
   * How a reply ended, or "streaming" while it streams; absent reads as complete. A reply loaded
   * as "streaming" (the program ended under it) is shown as interrupted.
   */
  state?: ReplyState;
  /** The user's mark on a reply. */
  feedback?: "up" | "down";
  /** A connected model's reasoning, kept apart from its answer. */
  reasoning?: string;
  /** Set on every reply of a connected model, from its start. */
  modelReply?: ModelReplyInfo;
  /** Why a connected model's reply ended early; the text received so far stays. */
  failure?: ReplyFailure;
  /** Text files sent with a user's message to a connected model. */
  attachments?: MessageAttachment[];
  /** The direction the user set for a reply's text; absent, each block finds its own. */
  direction?: "rtl" | "ltr";
}

export type ReplyState = "streaming" | "complete" | "stopped" | "failed" | "length" | "filtered";

/** What a connected model reported beside its text. */
export interface ModelReplyInfo {
  /** The model's name; empty until the reply has ended. */
  model: string;
  completionTokens?: number;
  tokensPerSecond?: number;
}

export type ReplyFailureKind =
  | "connection"
  | "unauthorized"
  | "not_found"
  | "rate_limited"
  | "server"
  | "http"
  | "stream_error"
  | "interrupted"
  | "timeout_connect"
  | "timeout_first_byte"
  | "timeout_silence"
  | "timeout_overall"
  | "redirect"
  | "certificate"
  | "refused";

export interface ReplyFailure {
  kind: ReplyFailureKind;
  /** The server's own words (empty when it said nothing). */
  detail: string;
}

export interface MessageAttachment {
  name: string;
  /** In bytes. */
  size: number;
  /** The file's text as it went to the model. */
  text: string;
}

export interface Conversation {
  id: string;
  title: string;
  /** Oldest first. */
  messages: Message[];
  createdAt: Date;
  updatedAt: Date;
  /**
   * Set while a saved conversation's messages are not in memory: listed, waiting to be opened,
   * loading, or failed to load (tried again on the next open). It takes no message meanwhile.
   */
  load?: "waiting" | "loading" | "failed";
}

/** A reply on its way into a message. */
export interface PendingReply {
  conversationId: string;
  /** Ends the reply now, keeping what it has shown. */
  cancel: () => void;
  /** How long the server asked to be left alone before it is asked again, while that wait lasts. */
  waitSeconds?: number;
}

export type ToastType = "success" | "error" | "info";

export interface Toast {
  id: string;
  type: ToastType;
  message: string;
}

export type Theme = "light" | "dark" | "system";
export type Language = "en" | "ar";
export type FontSize = "small" | "medium" | "large";
