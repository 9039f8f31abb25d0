"use client";

import { MessageSquare } from "lucide-react";
import { memo, useRef } from "react";
import { useListedConversations } from "@/hooks/useListedConversations";
import { useRowLimit } from "@/hooks/useRowLimit";
import type { Translator } from "@/i18n";
import { firstConversations, groupConversations } from "@/lib/groupConversations";
import { useAppStore } from "@/store";
import { SidebarGroup } from "./SidebarGroup";
import type { Rename } from "./useRename";

interface ConversationListProps {
  /** Only the conversations whose title holds it are listed. */
  query: string;
  rename: Rename;
  t: Translator["t"];
  onOpen: (id: string) => void;
  onDelete: (id: string) => void;
}

/**
 * The sidebar's scrolling list: date groups of rows, or the empty state. Of a long history the
 * first rows are drawn, and more as the user scrolls down to them. It alone follows the
 * conversations, and only as listed (titles and times): a streaming reply's frames leave the
 * sidebar alone.
 */
export const ConversationList = memo(function ConversationList({ query, rename, t, onOpen, onDelete }: ConversationListProps) {
  const conversations = useListedConversations();
  const activeId = useAppStore((state) => state.activeConversationId);
  const groups = groupConversations(conversations, query);
  const area = useRef<HTMLDivElement>(null);
  const total = groups.reduce((sum, group) => sum + group.conversations.length, 0);
  const shown = firstConversations(groups, useRowLimit(total, area));
  return (
    <div ref={area} data-testid="conversation-list" className="scrollbar-thin min-h-0 flex-1 overflow-y-auto px-2">
      {groups.length === 0 ? (
        <div data-testid="sidebar-empty" className="flex flex-col items-center py-12 text-center text-muted-foreground">
          <MessageSquare size={32} className="mb-3 opacity-40" />
          <p className="text-xs">{t("noConversations")}</p>
          <p className="mt-1 text-[10px]">{t("startNewChat")}</p>
        </div>
      ) : (
        <div className="flex flex-col gap-3">
          {shown.map((group) => (
            <SidebarGroup
              key={group.label}
              group={group}
              activeId={activeId}
              editingId={rename.editingId}
              rename={rename}
              t={t}
              onOpen={onOpen}
              onDelete={onDelete}
            />
          ))}
        </div>
      )}
    </div>
  );
});
