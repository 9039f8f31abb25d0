"use client";

import { useRef, type KeyboardEvent } from "react";
import { useTranslation } from "@/i18n";
import { cn } from "@/lib/utils";
import { SETTINGS_TABS, type SettingsTab } from "./tabs";

interface TabListProps {
  active: SettingsTab;
  onSelect: (tab: SettingsTab) => void;
  /** Gives the tabs and the panel their ids: `${idBase}-tab-<tab>` and `${idBase}-panel`. */
  idBase: string;
}

export const tabId = (idBase: string, tab: SettingsTab) => `${idBase}-tab-${tab}`;
export const panelId = (idBase: string) => `${idBase}-panel`;

/**
 * Where an arrow, Home or End key moves among `count` tabs from `index`: the arrows step and wrap
 * (left and right as they read, so reversed from right to left), Home and End go to the ends.
 * Null for any other key.
 */
export function tabAfterKey(key: string, index: number, count: number, rightToLeft: boolean): number | null {
  const forward = rightToLeft ? "ArrowLeft" : "ArrowRight";
  const backward = rightToLeft ? "ArrowRight" : "ArrowLeft";
  if (key === "ArrowDown" || key === forward) return (index + 1) % count;
  if (key === "ArrowUp" || key === backward) return (index - 1 + count) % count;
  if (key === "Home") return 0;
  if (key === "End") return count - 1;
  return null;
}

/**
 * The tabs: a row that scrolls sideways (no scroll bar) in narrow windows, a column at the start
 * side from 768 px. One stop of the Tab key: the arrow keys move among the tabs, and a tab
 * shows its content as it gets the focus.
 */
export function TabList({ active, onSelect, idBase }: TabListProps) {
  const { t, isRTL } = useTranslation();
  const buttons = useRef(new Map<SettingsTab, HTMLButtonElement>());

  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const index = SETTINGS_TABS.findIndex(({ id }) => id === active);
    const next = tabAfterKey(event.key, index, SETTINGS_TABS.length, isRTL);
    if (next === null) return;
    event.preventDefault();
    const { id } = SETTINGS_TABS[next];
    onSelect(id);
    buttons.current.get(id)?.focus();
  };

  return (
    <nav
      role="tablist"
      className="scrollbar-none flex shrink-0 gap-1 overflow-x-auto border-b border-border p-2 md:w-56 md:flex-col md:overflow-x-visible md:overflow-y-auto md:border-e md:border-b-0 md:p-4"
    >
      {SETTINGS_TABS.map(({ id, label, icon: Icon }) => {
        const selected = id === active;
        return (
          <button
            key={id}
            ref={(button) => {
              if (button) buttons.current.set(id, button);
              else buttons.current.delete(id);
            }}
            type="button"
            role="tab"
            id={tabId(idBase, id)}
            aria-selected={selected}
            aria-controls={panelId(idBase)}
            tabIndex={selected ? 0 : -1}
            onClick={() => onSelect(id)}
            onKeyDown={onKeyDown}
            className={cn(
              "flex shrink-0 items-center gap-1.5 rounded-xl px-3 py-2 text-xs font-medium whitespace-nowrap transition-colors",
              "md:w-full md:gap-3 md:px-4 md:py-2.5 md:text-sm",
              selected
                ? "bg-brand-secondary/10 text-brand-secondary"
                : "text-muted-foreground hover:text-foreground md:hover:bg-surface-hover",
            )}
          >
            <Icon size={16} aria-hidden />
            {t(label)}
          </button>
        );
      })}
    </nav>
  );
}
