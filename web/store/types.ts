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
}

export interface Conversation {
  id: string;
  title: string;
  /** Oldest first. */
  messages: Message[];
  createdAt: Date;
  updatedAt: Date;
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
