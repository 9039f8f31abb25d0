"use client";

import { ChevronLeft, Plus, Search } from "lucide-react";
import { AnimatePresence, motion } from "motion/react";
import { useCallback, useDeferredValue, useId, useRef, useState, type KeyboardEvent } from "react";
import { Logo } from "@/components/host/Logo";
import { useFocusLayer } from "@/hooks/useFocusLayer";
import { useKeptHistory } from "@/hooks/useKeptHistory";
import { useIsNarrow } from "@/hooks/useMediaQuery";
import { useTranslation } from "@/i18n";
import type { SearchResult } from "@/lib/history/bridge";
import { clearSearchHit, openSearchResult } from "@/lib/history/searchHit";
import { isComposing } from "@/lib/keys";
import { fieldDirection } from "@/lib/textDirection";
import { cn } from "@/lib/utils";
import { useAppStore } from "@/store";
import { BetaBadge } from "./BetaBadge";
import { SIDEBAR_OPENER_ID } from "./ChatHeader";
import { ConversationList } from "./ConversationList";
import { DownloadCard } from "./DownloadCard";
import { resultId, SearchResults } from "./SearchResults";
import { SidebarFooter } from "./SidebarFooter";
import { useRename } from "./useRename";
import { useSavedSearch } from "./useSavedSearch";

const OPEN = { x: 0, opacity: 1 };
const CLOSED = { x: -280, opacity: 0 };
const PANEL_SPRING = { type: "spring", stiffness: 300, damping: 30 } as const;

/**
 * The conversation list with search, rename and delete, the download card and the user.
 * A column of the page from 768 px; below that it floats over a dimming backdrop.
 */
export function ConversationSidebar() {
  const { t } = useTranslation();
  const isSidebarOpen = useAppStore((state) => state.isSidebarOpen);
  const toggleSidebar = useAppStore((state) => state.toggleSidebar);
  const setSidebarOpen = useAppStore((state) => state.setSidebarOpen);
  const deleteConversation = useAppStore((state) => state.deleteConversation);
  const narrow = useIsNarrow();
  // Lives here rather than in the panel, so it survives closing and opening the panel.
  const [searchQuery, setSearchQuery] = useState("");
  const rename = useRename();
  // Floating, it holds the keyboard as a dialog would (the main column is inert meanwhile).
  const panel = useRef<HTMLElement>(null);
  useFocusLayer(isSidebarOpen && narrow, panel, {
    onEscape: () => setSidebarOpen(false),
    fallback: () => document.getElementById(SIDEBAR_OPENER_ID),
  });

  // The field shows each keystroke at once and the list follows in a background render,
  // so typing stays quick even when a keystroke brings back hundreds of rows.
  const deferredQuery = useDeferredValue(searchQuery);

  // With history kept, the host searches every saved message; otherwise titles in memory.
  const kept = useKeptHistory();
  const answer = useSavedSearch(searchQuery, kept);
  const results = answer?.ok ? answer.results : [];
  const [active, setActive] = useState({ answer, index: 0 });
  if (active.answer !== answer) setActive({ answer, index: 0 });
  const listId = useId();

  const openConversation = useCallback(
    (id: string) => {
      const store = useAppStore.getState();
      clearSearchHit();
      store.setActiveConversation(id);
      if (narrow) store.setSidebarOpen(false);
    },
    [narrow],
  );

  const openResult = useCallback(
    (result: SearchResult) => {
      openSearchResult(useAppStore, result);
      if (narrow) useAppStore.getState().setSidebarOpen(false);
    },
    [narrow],
  );

  // Up and Down move through the results, Enter opens the chosen one; Escape empties the field
  // (and, when it is empty already, reaches the floating panel, which closes).
  const onSearchKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (!kept || isComposing(event)) return;
    if (event.key === "Escape" && searchQuery !== "") {
      event.preventDefault();
      event.stopPropagation();
      setSearchQuery("");
      return;
    }
    if (results.length === 0) return;
    const step = event.key === "ArrowDown" ? 1 : event.key === "ArrowUp" ? -1 : 0;
    if (step !== 0) {
      event.preventDefault();
      setActive({ answer, index: (active.index + step + results.length) % results.length });
    } else if (event.key === "Enter") {
      event.preventDefault();
      openResult(results[active.index] ?? results[0]);
    }
  };

  const newChat = () => {
    const store = useAppStore.getState();
    clearSearchHit();
    store.createConversation();
    if (narrow) store.setSidebarOpen(false);
  };

  return (
    // No motion on first display. From 768 px the closed panel leaves the layout at
    // once (it has no leaving motion there); below, it slides and fades both ways.
    // Nothing here animates its layout: without presenceAffectsLayout the panel's
    // presence context keeps its identity, so a keystroke does not send React through
    // every row looking for readers of that context.
    <AnimatePresence initial={false} presenceAffectsLayout={false}>
      {isSidebarOpen && narrow && (
        <motion.div
          key="backdrop"
          data-testid="sidebar-backdrop"
          initial={{ opacity: 0 }}
          animate={{ opacity: 1 }}
          exit={{ opacity: 0 }}
          onClick={() => setSidebarOpen(false)}
          className="fixed inset-0 z-30 bg-black/50"
        />
      )}
      {isSidebarOpen && (
        <motion.aside
          key="panel"
          ref={panel}
          tabIndex={narrow ? -1 : undefined}
          data-testid="sidebar"
          initial={CLOSED}
          animate={OPEN}
          exit={narrow ? CLOSED : undefined}
          transition={PANEL_SPRING}
          className={cn(
            "flex h-full w-[280px] shrink-0 flex-col border-r border-sidebar-border bg-sidebar outline-none",
            narrow && "absolute inset-y-0 start-0 z-40",
          )}
        >
          <div className="flex items-center justify-between border-b border-sidebar-border p-4">
            <div className="flex items-center gap-2.5">
              <Logo width={40} height={40} className="rounded-lg" />
              <span className="text-sm font-semibold text-foreground">{t("appName")}</span>
              <BetaBadge className="text-[8px]" />
            </div>
            {/* English in every language. */}
            <button
              type="button"
              title="Close sidebar"
              onClick={toggleSidebar}
              className="rounded-lg p-1.5 text-muted-foreground transition-colors hover:bg-sidebar-hover"
            >
              <ChevronLeft size={18} />
            </button>
          </div>

          <div className="p-3">
            <motion.button
              type="button"
              data-testid="sidebar-new-chat"
              whileHover={{ scale: 1.01 }}
              whileTap={{ scale: 0.99 }}
              onClick={newChat}
              className="flex w-full items-center gap-3 rounded-xl border border-dashed border-border px-4 py-2.5 text-sm text-foreground transition-colors duration-200 hover:border-brand-secondary hover:bg-surface-hover"
            >
              <Plus size={18} className="text-brand-secondary" />
              {t("newChat")}
            </motion.button>
          </div>

          {/* Padding and magnifier keep their physical sides in right-to-left too. */}
          <div className="px-3 pb-2">
            <div className="relative">
              <Search
                size={15}
                className="pointer-events-none absolute top-1/2 left-3 -translate-y-1/2 text-muted-foreground"
              />
              <input
                type="text"
                dir={fieldDirection(searchQuery, t("searchChats"))}
                aria-label={t("searchChatsLabel")}
                data-testid="sidebar-search"
                value={searchQuery}
                onChange={(event) => setSearchQuery(event.target.value)}
                onKeyDown={onSearchKey}
                {...(answer && {
                  role: "combobox",
                  "aria-expanded": results.length > 0,
                  "aria-controls": results.length > 0 ? listId : undefined,
                  "aria-activedescendant": results.length > 0 ? resultId(listId, active.index) : undefined,
                })}
                placeholder={t("searchChats")}
                className="w-full rounded-xl bg-surface-secondary py-2 pr-3 pl-9 text-xs text-foreground outline-none placeholder:text-muted-foreground focus:ring-1 focus:ring-brand-secondary/30"
              />
            </div>
          </div>

          {answer ? (
            <div data-testid="search-area" className="scrollbar-thin min-h-0 flex-1 overflow-y-auto px-2">
              <SearchResults id={listId} answer={answer} active={active.index} t={t} onOpen={openResult} />
            </div>
          ) : (
            <ConversationList
              query={deferredQuery}
              rename={rename}
              t={t}
              onOpen={openConversation}
              onDelete={deleteConversation}
            />
          )}
          <DownloadCard />
          <SidebarFooter />
        </motion.aside>
      )}
    </AnimatePresence>
  );
}
