"use client";

import { Download, Trash2 } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "@/i18n";
import { useModelConnection } from "@/lib/connection";
import { clearAfterConfirmation, exportConversations } from "@/lib/exportDownload";
import { formatFileSize } from "@/lib/fileSize";
import type { HistoryStatus } from "@/lib/history/bridge";
import { useHistoryTrouble } from "@/lib/history/status";
import { exportSavedHistory, exportsFromHost, savedHistoryPlace } from "@/lib/historyControl";
import { useAppStore } from "@/store";
import { ACTION_CLASS, SECONDARY_ACTION_CLASS } from "./actionStyle";
import { SettingsCard } from "./SettingsCard";
import { TabHeading } from "./TabHeading";

/** In connected mode: the folder the saved history is in (to select and copy) and its size. */
function SavedHistoryCard() {
  const { t } = useTranslation();
  const connected = useModelConnection((c) => c.connected);
  const count = useAppStore((state) => state.conversations.length);
  const [place, setPlace] = useState<HistoryStatus | null>(null);
  useEffect(() => {
    if (!connected) return setPlace(null);
    let current = true;
    void savedHistoryPlace().then((status) => current && setPlace(status));
    return () => {
      current = false;
    };
  }, [connected, count]);
  if (!place) return null;
  return (
    <SettingsCard>
      <HistoryTroubleNote place={place} />
      <h3 className="mb-1 text-sm font-medium text-foreground">{t("historyLocation")}</h3>
      <p className="mb-2 text-[11px] text-muted-foreground">{t("historyLocationDesc")}</p>
      <p data-testid="history-folder" dir="ltr" className="select-text break-all font-mono text-xs text-foreground">
        {place.folder}
      </p>
      <p className="mt-1 text-[11px] text-muted-foreground">
        {t("historySize")}: <bdi data-testid="history-size">{formatFileSize(place.size)}</bdi>
      </p>
    </SettingsCard>
  );
}

/** Why the history is not being saved as it should, and what to do about it; nothing while all is well. */
function HistoryTroubleNote({ place }: { place: HistoryStatus }) {
  const { t } = useTranslation();
  // The host knows of writing stopped earlier in its session too (before this page was loaded).
  const seen = useHistoryTrouble();
  const trouble = seen ?? (place.stopped ? { phase: "stopped" as const, error: place.stopped } : null);
  if (!trouble) return null;
  const stopped = trouble.phase === "stopped";
  const text = stopped
    ? t(trouble.error.kind === "newer" ? "historyStoppedNewer" : "historyStoppedDamaged")
    : t(trouble.phase === "retrying" ? "historyRetrying" : "historyDropped");
  return (
    <div data-testid="history-trouble" role="alert" className="mb-3 rounded-lg border border-[#EF4444]/40 bg-[#EF4444]/10 px-3 py-2 text-xs">
      {stopped && <p className="mb-1 font-medium text-[#EF4444]">{t("historyStoppedTitle")}</p>}
      <p className="text-foreground">{text}</p>
      {stopped && (
        <p dir="ltr" className="mt-1 select-text break-all font-mono text-muted-foreground">
          {place.folder}
        </p>
      )}
      <p dir="auto" className="mt-1 break-words text-muted-foreground">
        {trouble.error.message}
      </p>
    </div>
  );
}

/** Export of the conversations to a file, and their clearing after a confirmation. */
export function DataTab() {
  const { t } = useTranslation();
  const count = useAppStore((state) => state.conversations.length);

  // Both read the store at the moment of the press. While the history is saved, the host writes
  // the export from its file, whole, once what is on its way there has arrived.
  const onExport = () =>
    exportsFromHost() ? void exportSavedHistory() : exportConversations(useAppStore.getState().conversations);
  const onClear = () =>
    clearAfterConfirmation(
      (message) => window.confirm(message),
      () => useAppStore.getState().clearAllConversations(),
    );

  return (
    <div className="flex flex-col gap-4">
      <TabHeading>{t("data")}</TabHeading>
      <SavedHistoryCard />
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
