"use client";

import { MessageSquare } from "lucide-react";
import type { Translator } from "@/i18n";
import type { ConversationGroup } from "@/lib/groupConversations";
import { SidebarGroup } from "./SidebarGroup";
import type { Rename } from "./useRename";

interface ConversationListProps {
  groups: ConversationGroup[];
  activeId: string | null;
  rename: Rename;
  t: Translator["t"];
  onOpen: (id: string) => void;
  onDelete: (id: string) => void;
}

/** The sidebar's scrolling list: date groups of rows, or the empty state. */
export function ConversationList({ groups, activeId, rename, t, onOpen, onDelete }: ConversationListProps) {
  return (
    <div data-testid="conversation-list" className="scrollbar-thin min-h-0 flex-1 overflow-y-auto px-2">
      {groups.length === 0 ? (
        <div data-testid="sidebar-empty" className="flex flex-col items-center py-12 text-center text-muted-foreground">
          <MessageSquare size={32} className="mb-3 opacity-40" />
          <p className="text-xs">{t("noConversations")}</p>
          <p className="mt-1 text-[10px]">{t("startNewChat")}</p>
        </div>
      ) : (
        <div className="flex flex-col gap-3">
          {groups.map((group) => (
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
}
