"use client";

import { MessageSquare, PenLine, Trash2 } from "lucide-react";
import { memo } from "react";
import type { Translator } from "@/i18n";
import { lineDirection } from "@/lib/markdownDirection";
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
 * One conversation in the sidebar: a button that opens it, then the rename and delete buttons
 * beside it (not inside it, so that each is a control of its own). Memoised on what it shows
 * (title, active state) and on stable handlers, so a change elsewhere in a long list leaves it
 * alone.
 */
export const SidebarRow = memo(function SidebarRow({ id, title, active, t, onOpen, onRename, onDelete }: SidebarRowProps) {
  return (
    <div
      data-testid="sidebar-row"
      className={cn(
        // Rows out of view are neither laid out nor painted: long lists stay cheap.
        "group flex w-full items-center rounded-xl pe-3 transition-all duration-150 [contain-intrinsic-size:auto_2.25rem] [content-visibility:auto] active:scale-[0.98]",
        active ? "bg-sidebar-active text-foreground" : "text-sidebar-foreground hover:bg-sidebar-hover",
      )}
    >
      <button
        type="button"
        aria-current={active || undefined}
        // A row without a title still has a name.
        title={title === "" ? t("untitledChat") : undefined}
        onClick={() => onOpen(id)}
        className="flex min-w-0 flex-1 cursor-pointer items-center gap-3 rounded-xl py-2.5 ps-3 pe-2 text-left"
      >
        <MessageSquare size={15} aria-hidden className={cn("shrink-0", active ? "text-brand-secondary" : "text-muted-foreground")} />
        {/* The user's text reads in the direction of most of its letters, as a reply's blocks do:
            an English title in the Arabic layout keeps its question mark, and its cut, at its end. */}
        <bdi data-testid="sidebar-row-title" dir={lineDirection(title)} className="min-w-0 flex-1 truncate text-xs">
          {title}
        </bdi>
      </button>
      <span className="flex shrink-0 items-center gap-0.5 opacity-0 transition-opacity group-focus-within:opacity-100 group-hover:opacity-100">
        <button
          type="button"
          title={t("rename")}
          // Keeps the focus where it is: a rename open on another row is committed by the click.
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => onRename(id, title)}
          className={cn(SMALL_BUTTON, "hover:bg-surface-hover")}
        >
          <PenLine size={12} aria-hidden />
        </button>
        <button
          type="button"
          title={t("delete")}
          onClick={() => onDelete(id)}
          className={cn(SMALL_BUTTON, "hover:bg-[#ef4444]/10 hover:text-[#ef4444]")}
        >
          <Trash2 size={12} aria-hidden />
        </button>
      </span>
    </div>
  );
});
