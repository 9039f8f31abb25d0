// What the settings do with the saved history: offer to delete it when saving is turned off, and
// tell where it lives and how large it is.
import { translate } from "@/i18n";
import { useAppStore } from "@/store";
import { getModelConnection } from "./connection";
import { canKeepHistory, clearSaved, historyStatus, type HistoryStatus } from "./historyBridge";

/**
 * Saving has just been turned off: in connected mode, asks whether what was saved goes too, and
 * deletes it from the disk on yes. The workspace keeps its conversations either way.
 */
export function offerToDeleteSaved(confirm: (message: string) => boolean = (m) => window.confirm(m)): void {
  if (!canKeepHistory() || !getModelConnection().connected) return;
  const state = useAppStore.getState();
  if (!confirm(translate(state.language, "historyDeleteSavedConfirm"))) return;
  void clearSaved().then((answer) => {
    const now = useAppStore.getState();
    if (answer.ok) now.addToast("info", translate(now.language, "historySavedDeleted"));
    else now.addToast("error", translate(now.language, "historyFailed"));
  });
}

/** Where the history lives and its size; null outside the host or when the host says nothing. */
export async function savedHistoryPlace(): Promise<HistoryStatus | null> {
  if (!canKeepHistory()) return null;
  const status = await historyStatus();
  return "folder" in status ? status : null;
}
