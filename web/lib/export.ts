import type { Conversation } from "@/store";

/**
 * The export file's text: the conversations as a two-space-indented JSON array,
 * members in a fixed order, dates as UTC ISO strings with milliseconds, and no
 * line end after the closing bracket. Only the listed members are written, so a
 * field added to the records later does not leak into the file.
 */
export function serializeConversations(conversations: readonly Conversation[]): string {
  const data = conversations.map((c) => ({
    id: c.id,
    title: c.title,
    messages: c.messages.map((m) => ({
      id: m.id,
      role: m.role,
      content: m.content,
      timestamp: m.timestamp.toISOString(),
      isStreaming: m.isStreaming,
    })),
    createdAt: c.createdAt.toISOString(),
    updatedAt: c.updatedAt.toISOString(),
  }));
  return JSON.stringify(data, null, 2);
}
