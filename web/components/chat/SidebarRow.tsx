"use client";

import { MessageSquare, PenLine, Trash2 } from "lucide-react";
import { memo, type KeyboardEvent, type MouseEvent } from "react";
import type { Translator } from "@/i18n";
import { cn } from "@/lib/utils";

interface SidebarRowProps {
  id: string;
  title: string;
  active: boolean;
  t: Translator["t"];
  onOpen: (id: string) => void;
  onRename: (id: string, title: string) => void;
  onDelete: (id: string) => void;
}

const SMALL_BUTTON = "rounded-md p-1 text-muted-foreground transition-colors";

/**
 * One conversation in the sidebar. Memoised on what it shows (title, active state) and
 * on stable handlers, so a change elsewhere in a long list leaves it alone.
 */
export const SidebarRow = memo(function SidebarRow({ id, title, active, t, onOpen, onRename, onDelete }: SidebarRowProps) {
  // The small buttons act on their own: their clicks never open the row.
  const own = (action: () => void) => (event: MouseEvent) => {
    event.stopPropagation();
    action();
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget || (event.key !== "Enter" && event.key !== " ")) return;
    event.preventDefault();
    onOpen(id);
  };

  return (
    <div
      role="button"
      tabIndex={0}
      aria-label={title}
      aria-current={active || undefined}
      data-testid="sidebar-row"
      onClick={() => onOpen(id)}
      onKeyDown={onKeyDown}
      className={cn(
        // Rows out of view are neither laid out nor painted: long lists stay cheap.
        "group flex w-full cursor-pointer items-center gap-3 rounded-xl px-3 py-2.5 text-left transition-all duration-150 [contain-intrinsic-size:auto_2.25rem] [content-visibility:auto] active:scale-[0.98]",
        active ? "bg-sidebar-active text-foreground" : "text-sidebar-foreground hover:bg-sidebar-hover",
      )}
    >
      <MessageSquare size={15} className={cn("shrink-0", active ? "text-brand-secondary" : "text-muted-foreground")} />
      {/* The user's text reads in its own direction: an English title in the Arabic layout keeps
          its question mark, and its cut, at its end. */}
      <bdi data-testid="sidebar-row-title" className="min-w-0 flex-1 truncate text-xs">
        {title}
      </bdi>
      <span className="flex shrink-0 items-center gap-0.5 opacity-0 transition-opacity group-focus-within:opacity-100 group-hover:opacity-100">
        <button
          type="button"
          title={t("rename")}
          // Keeps the focus where it is: a rename open on another row is committed by the click.
          onMouseDown={(event) => event.preventDefault()}
          onClick={own(() => onRename(id, title))}
          className={cn(SMALL_BUTTON, "hover:bg-surface-hover")}
        >
          <PenLine size={12} />
        </button>
        <button
          type="button"
          title={t("delete")}
          onClick={own(() => onDelete(id))}
          className={cn(SMALL_BUTTON, "hover:bg-[#ef4444]/10 hover:text-[#ef4444]")}
        >
          <Trash2 size={12} />
        </button>
      </span>
    </div>
  );
});
