"use client";

import { Download, Trash2 } from "lucide-react";
import { useTranslation } from "@/i18n";
import { clearAfterConfirmation, exportConversations } from "@/lib/exportDownload";
import { useAppStore } from "@/store";
import { ACTION_CLASS, SECONDARY_ACTION_CLASS } from "./actionStyle";
import { SettingsCard } from "./SettingsCard";
import { TabHeading } from "./TabHeading";

/** Export of the conversations to a file, and their clearing after a confirmation. */
export function DataTab() {
  const { t } = useTranslation();
  const count = useAppStore((state) => state.conversations.length);

  // Both read the store at the moment of the press.
  const onExport = () => exportConversations(useAppStore.getState().conversations);
  const onClear = () =>
    clearAfterConfirmation(
      (message) => window.confirm(message),
      () => useAppStore.getState().clearAllConversations(),
    );

  return (
    <div className="flex flex-col gap-4">
      <TabHeading>{t("data")}</TabHeading>
      <SettingsCard>
        <h3 className="mb-1 text-sm font-medium text-foreground">{t("exportData")}</h3>
        <p className="mb-3 text-[11px] text-muted-foreground">{t("exportDesc")}</p>
        <button
          type="button"
          onClick={onExport}
          className={`${ACTION_CLASS} ${SECONDARY_ACTION_CLASS}`}
        >
          <Download size={14} aria-hidden />
          {`${t("exportData")} (${count} ${t("conversationCount")})`}
        </button>
      </SettingsCard>
      <SettingsCard className="border border-[#ef4444]/20 bg-[#ef4444]/5">
        <h3 className="mb-1 text-sm font-medium text-[#ef4444]">{t("clearData")}</h3>
        <p className="mb-3 text-[11px] text-muted-foreground">{t("clearDataDesc")}</p>
        <button
          type="button"
          onClick={onClear}
          className={`${ACTION_CLASS} bg-[#ef4444]/10 text-[#ef4444] hover:bg-[#ef4444]/20`}
        >
          <Trash2 size={14} aria-hidden />
          {t("clearConfirm")}
        </button>
      </SettingsCard>
    </div>
  );
}
