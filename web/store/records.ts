import type { Conversation, Message } from "./types";

// Records are values: a change puts a copy in place of the changed record and
// returns the original list or record when nothing changed, so subscribers to
// untouched parts keep the identities they compare.

export function replaceConversation(
  list: Conversation[],
  id: string,
  change: (conversation: Conversation) => Conversation,
): Conversation[] {
  const index = list.findIndex((c) => c.id === id);
  if (index < 0) return list;
  const changed = change(list[index]);
  if (changed === list[index]) return list;
  const next = list.slice();
  next[index] = changed;
  return next;
}

function replaceMessage(
  list: Message[],
  id: string,
  change: (message: Message) => Message,
): Message[] {
  const index = list.findIndex((m) => m.id === id);
  if (index < 0) return list;
  const next = list.slice();
  next[index] = change(list[index]);
  return next;
}

export function withMessage(
  conversation: Conversation,
  messageId: string,
  change: (message: Message) => Message,
): Conversation {
  const messages = replaceMessage(conversation.messages, messageId, change);
  return messages === conversation.messages ? conversation : { ...conversation, messages };
}
