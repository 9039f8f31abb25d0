"use client";

import { Fragment } from "react";
import { useTranslation, type TranslationKey } from "@/i18n";
import { SettingsCard } from "./SettingsCard";
import { TabHeading } from "./TabHeading";

// What the chat page and the composer answer to; key names read the same in both languages.
export const SHORTCUTS: readonly { keys: readonly string[]; label: TranslationKey }[] = [
  { keys: ["Enter"], label: "sendMessageShort" },
  { keys: ["Shift", "Enter"], label: "newLine" },
  { keys: ["Ctrl", "N"], label: "newChatShort" },
  { keys: ["Ctrl", "B"], label: "toggleSidebar" },
  { keys: ["Ctrl", ","], label: "openSettings" },
  { keys: ["Ctrl", "Shift", "D"], label: "toggleDarkMode" },
];

/** The keyboard shortcuts as key caps; shown only. */
export function ShortcutsTab() {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col gap-2">
      <TabHeading className="mb-2">{t("shortcuts")}</TabHeading>
      {SHORTCUTS.map(({ keys, label }) => (
        <SettingsCard key={label} data-testid="shortcut-row" className="flex items-center justify-between p-3">
          <span className="text-xs text-foreground">{t(label)}</span>
          <span className="flex items-center gap-1">
            {keys.map((key, index) => (
              <Fragment key={key}>
                {index > 0 && <span className="mx-0.5 text-[10px] text-muted-foreground">+</span>}
                <kbd className="rounded-lg border border-border bg-surface px-2 py-1 font-mono text-[10px] text-muted-foreground">
                  {key}
                </kbd>
              </Fragment>
            ))}
          </span>
        </SettingsCard>
      ))}
    </div>
  );
}
