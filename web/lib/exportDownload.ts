import type { Conversation } from "@/store";
import { serializeConversations } from "./export";

export const EXPORT_FILE_NAME = "nakhlora-conversations.json";
export const EXPORT_FILE_TYPE = "application/json";

/** Asked before every conversation is deleted; English in both languages. */
export const CLEAR_CONFIRMATION = "Are you sure? This will delete all conversations.";

/**
 * Hands `text` to the browser's download handling as a file named `name`: an
 * in-memory file behind a temporary object address, opened through a link that
 * never enters the document. The address is released right after the click; the
 * download has its own reference to the file by then.
 */
export function downloadText(text: string, name: string, type: string, doc: Document = document): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = doc.createElement("a");
  link.href = url;
  link.download = name;
  link.click();
  URL.revokeObjectURL(url);
}

/** Downloads the conversations as the export file. */
export function exportConversations(conversations: readonly Conversation[], doc?: Document): void {
  downloadText(serializeConversations(conversations), EXPORT_FILE_NAME, EXPORT_FILE_TYPE, doc);
}

/** Clears only once the user has confirmed; declining changes nothing. */
export function clearAfterConfirmation(confirm: (message: string) => boolean, clear: () => void): boolean {
  if (!confirm(CLEAR_CONFIRMATION)) return false;
  clear();
  return true;
}
