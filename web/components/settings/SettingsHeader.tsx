"use client";

import { ArrowLeft, X } from "lucide-react";
import { useTranslation } from "@/i18n";
import { useAppStore } from "@/store";

const BUTTON_CLASS = "rounded-xl p-2 text-muted-foreground transition-colors hover:bg-surface-hover";

/** The panel's top bar: back and close both return to the chat. */
export function SettingsHeader({ titleId }: { titleId: string }) {
  const { t } = useTranslation();
  const toggleSettings = useAppStore((state) => state.toggleSettings);
  return (
    <header className="flex shrink-0 items-center justify-between border-b border-border px-4 py-4 md:px-8">
      <div className="flex items-center gap-3">
        <button type="button" title="Back to chat" onClick={toggleSettings} className={BUTTON_CLASS}>
          <ArrowLeft size={20} aria-hidden />
        </button>
        <h1 id={titleId} className="text-lg font-semibold text-foreground">
          {t("settingsTitle")}
        </h1>
      </div>
      {/* No tooltip; named for assistive technology only. */}
      <button type="button" aria-label="Close" data-testid="settings-close" onClick={toggleSettings} className={BUTTON_CLASS}>
        <X size={20} aria-hidden />
      </button>
    </header>
  );
}
