"use client";

import { memo } from "react";
import type { Translator } from "@/i18n";
import type { ConversationGroup } from "@/lib/groupConversations";
import { RenameField } from "./RenameField";
import { SidebarRow } from "./SidebarRow";
import type { Rename } from "./useRename";

interface SidebarGroupProps {
  group: ConversationGroup;
  activeId: string | null;
  editingId: string | null;
  rename: Omit<Rename, "editingId">;
  t: Translator["t"];
  onOpen: (id: string) => void;
  onDelete: (id: string) => void;
}

/** One date group: its label, then its rows, one of which may be the rename field. */
function SidebarGroupView({ group, activeId, editingId, rename, t, onOpen, onDelete }: SidebarGroupProps) {
  return (
    <section data-testid="sidebar-group">
      {/* Group labels are English in every language. */}
      <h3
        data-testid="sidebar-group-label"
        className="px-3 py-1.5 text-[10px] font-medium tracking-wider text-muted-foreground uppercase"
      >
        {group.label}
      </h3>
      {group.conversations.map((conversation) =>
        conversation.id === editingId ? (
          <RenameField
            key={conversation.id}
            text={rename.editTitle}
            label={t("rename")}
            onCommit={rename.commit}
            onCancel={rename.cancel}
          />
        ) : (
          <SidebarRow
            key={conversation.id}
            id={conversation.id}
            title={conversation.title}
            active={conversation.id === activeId}
            t={t}
            onOpen={onOpen}
            onRename={rename.start}
            onDelete={onDelete}
          />
        ),
      )}
    </section>
  );
}

const holds = (group: ConversationGroup, id: string | null) => id !== null && group.conversations.some((c) => c.id === id);

/**
 * Groups are worked out anew on every render, so a group is compared by its members: one
 * whose conversations are the same records, and which neither holds nor held the active
 * or renamed conversation that changed, is left alone with all its rows.
 */
function unchanged(before: SidebarGroupProps, after: SidebarGroupProps): boolean {
  const [a, b] = [before.group.conversations, after.group.conversations];
  if (before.group.label !== after.group.label || a.length !== b.length || a.some((c, i) => c !== b[i])) return false;
  for (const key of ["activeId", "editingId"] as const) {
    if (before[key] !== after[key] && (holds(after.group, before[key]) || holds(after.group, after[key]))) return false;
  }
  const handlers = ["start", "commit", "cancel"] as const;
  return (
    before.t === after.t &&
    before.onOpen === after.onOpen &&
    before.onDelete === after.onDelete &&
    handlers.every((name) => before.rename[name] === after.rename[name])
  );
}

export const SidebarGroup = memo(SidebarGroupView, unchanged);
