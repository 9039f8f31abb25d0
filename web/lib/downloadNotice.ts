// Tells the user how a download ended (the installer, an export): the host reports each end as
// the event "download:ended", and the page shows it as a desktop notification in the user's
// language, unless the user turned notifications off in the settings.
import { translate } from "@/i18n";
import type { HostBridge } from "@/lib/host";
import { useAppStore } from "@/store";

export const DOWNLOAD_ENDED = "download:ended";

export interface DownloadEnd {
  /** The name it was saved under, or the one asked for. */
  file: string;
  folder: string;
  saved: boolean;
  /** Why it was not saved, in the system's words. */
  reason: string;
}

function isDownloadEnd(value: unknown): value is DownloadEnd {
  const end = value as DownloadEnd | null;
  return typeof end === "object" && end !== null && typeof end.file === "string" && typeof end.saved === "boolean";
}

/** The notice's title and text in `language`: the file and where it went, or why it did not. */
export function downloadNotice(end: DownloadEnd, language: string): { title: string; body: string } {
  if (end.saved) return { title: translate(language, "downloadSaved"), body: `${end.file} — ${end.folder}` };
  return { title: translate(language, "downloadFailed"), body: end.reason ? `${end.file}: ${end.reason}` : end.file };
}

/** Tells the user how a download (or an export written by the host) ended. */
export async function tellDownloadEnd(end: DownloadEnd): Promise<void> {
  const { language, notifications } = useAppStore.getState();
  if (!notifications) return;
  const { title, body } = downloadNotice(end, language);
  if (Notification.permission !== "granted") await Notification.requestPermission().catch(() => undefined);
  if (Notification.permission === "granted") new Notification(title, { body });
}

/** Listens for the host's download ends for as long as the page lives. */
export function watchDownloads(bridge: HostBridge): void {
  const handler = bridge.registerCallback((event) => {
    const payload = (event as { payload?: unknown } | null)?.payload;
    if (isDownloadEnd(payload)) void tellDownloadEnd(payload);
  }, false);
  bridge.call("event.listen", { event: DOWNLOAD_ENDED, handler }).catch(() => {});
}
