// Files picked in the composer. With a model connected only text files may go with a message:
// each is read when it is picked, and one that cannot go is refused then, with a toast.
// Without a connection, picked files are shown and not sent on, as ever.
import { translate } from "@/i18n";
import { canConnect } from "@/lib/modelBridge";
import { useAppStore, type AppState, type MessageAttachment } from "@/store";
import { readAttachedFile, type FileReading } from "./attachedFiles";
import { LIMITS } from "./limits";
import { isModelConnected } from "./modelConnection";

export interface ToastStore {
  getState(): Pick<AppState, "language" | "addToast">;
}

// A file is read once, when picked, and its text sent from here.
const readings = new WeakMap<File, Promise<FileReading>>();

function reading(file: File): Promise<FileReading> {
  let read = readings.get(file);
  if (!read) {
    read = readAttachedFile(file).catch(() => ({ ok: false, name: file.name, reason: "not_text" }) as const);
    readings.set(file, read);
  }
  return read;
}

const REFUSAL_TEXT = { too_large: "fileTooLarge", not_text: "fileNotText", over_total: "filesOverTotal" } as const;

/**
 * Each file's text, or null for a file that cannot go to the model (refused with a toast that
 * names it): one that is not text or too large, or one that would take the message's files past
 * what one message carries.
 */
async function textsOf(files: readonly File[], store: ToastStore): Promise<(MessageAttachment | null)[]> {
  let total = 0;
  return (await Promise.all(files.map(reading))).map((result) => {
    const reason = !result.ok ? result.reason : total + result.file.size > LIMITS.attachedFilesBytes ? "over_total" : null;
    if (result.ok && reason === null) {
      total += result.file.size;
      return result.file;
    }
    const { language, addToast } = store.getState();
    addToast("error", `${result.ok ? result.file.name : result.name} ${translate(language, REFUSAL_TEXT[reason!])}`);
    return null;
  });
}

/** The text files among `files`, to send with a message. */
export async function readForModel(files: readonly File[], store: ToastStore = useAppStore): Promise<MessageAttachment[]> {
  return (await textsOf(files, store)).filter((text) => text !== null);
}

/** The picked files the composer keeps: all of them without a model, the text files with one. */
export function checkPickedFiles(files: File[], store: ToastStore = useAppStore): File[] | Promise<File[]> {
  if (!canConnect() || files.length === 0) return files;
  return isModelConnected().then(
    async (connected) => {
      if (!connected) return files;
      const texts = await textsOf(files, store);
      return files.filter((_, i) => texts[i] !== null);
    },
    () => files,
  );
}
