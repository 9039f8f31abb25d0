// What the settings do with the saved history: offer to delete it when saving is turned off, tell
// where it lives and how large it is, and export it whole from the host.
import { translate } from "@/i18n";
import { useAppStore } from "@/store";
import { getModelConnection } from "./connection";
import { tellDownloadEnd } from "./downloadNotice";
import { EXPORT_FILE_NAME } from "./exportDownload";
import { canKeepHistory, exportSaved, historyStatus, type HistoryStatus } from "./history/bridge";
import { historyWritten, keeping, savedDeleted } from "./history/intent";

/**
 * Saving has just been turned off: in connected mode, asks whether what was saved goes too, and
 * deletes it from the disk on yes. The workspace keeps its conversations either way.
 */
export function offerToDeleteSaved(confirm: (message: string) => boolean = (m) => window.confirm(m)): void {
  if (!canKeepHistory() || !getModelConnection().connected) return;
  const state = useAppStore.getState();
  if (!confirm(translate(state.language, "historyDeleteSavedConfirm"))) return;
  savedDeleted(() => {
    const now = useAppStore.getState();
    now.addToast("info", translate(now.language, "historySavedDeleted"));
  });
}

/** Where the history lives and its size; null outside the host or when the host says nothing. */
export async function savedHistoryPlace(): Promise<HistoryStatus | null> {
  return canKeepHistory() ? historyStatus() : null;
}

/** Whether the export comes from the host's file (saving is on) rather than from memory. */
export function exportsFromHost(): boolean {
  return keeping();
}

/**
 * Exports every saved conversation whole from the host's file, once what was asked for is in it,
 * and tells where the file went as a download's end is told.
 */
export async function exportSavedHistory(): Promise<void> {
  await historyWritten();
  const answer = await exportSaved();
  if (answer.ok) return tellDownloadEnd({ file: answer.file, folder: answer.folder, saved: true, reason: "" });
  return tellDownloadEnd({ file: EXPORT_FILE_NAME, folder: "", saved: false, reason: answer.error.message });
}
