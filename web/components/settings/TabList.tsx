"use client";

import { useTranslation } from "@/i18n";
import { cn } from "@/lib/utils";
import { SETTINGS_TABS, type SettingsTab } from "./tabs";

interface TabListProps {
  active: SettingsTab;
  onSelect: (tab: SettingsTab) => void;
}

/**
 * The tabs: a row that scrolls sideways (no scroll bar) in narrow windows, a column
 * at the start side from 768 px.
 */
export function TabList({ active, onSelect }: TabListProps) {
  const { t } = useTranslation();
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
            type="button"
            role="tab"
            aria-selected={selected}
            onClick={() => onSelect(id)}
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
