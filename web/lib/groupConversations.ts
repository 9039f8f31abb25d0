import type { Conversation } from "@/store";
import { getDateGroup, type DateGroup } from "./utils";

export interface ConversationGroup {
  label: DateGroup;
  /** In list order. */
  conversations: Conversation[];
}

/**
 * The conversations whose title contains `query` (case-insensitive, untrimmed), grouped by
 * how long ago each last changed. Groups appear in the order their first member occurs in
 * the list, not in a fixed order of labels. One pass over the list.
 */
export function groupConversations(conversations: readonly Conversation[], query: string): ConversationGroup[] {
  const needle = query.toLowerCase();
  const groups = new Map<DateGroup, ConversationGroup>();
  for (const conversation of conversations) {
    if (!conversation.title.toLowerCase().includes(needle)) continue;
    const label = getDateGroup(conversation.updatedAt);
    let group = groups.get(label);
    if (!group) {
      group = { label, conversations: [] };
      groups.set(label, group);
    }
    group.conversations.push(conversation);
  }
  return [...groups.values()];
}

/**
 * The first `limit` conversations of `groups`, in the same groups: a group cut short keeps its
 * label and its first members, and groups past the limit are left out. Groups kept whole are
 * the same objects.
 */
export function firstConversations(groups: readonly ConversationGroup[], limit: number): ConversationGroup[] {
  const out: ConversationGroup[] = [];
  let left = limit;
  for (const group of groups) {
    if (left <= 0) break;
    out.push(group.conversations.length <= left ? group : { label: group.label, conversations: group.conversations.slice(0, left) });
    left -= group.conversations.length;
  }
  return out;
}
