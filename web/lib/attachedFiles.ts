// Text files the user attaches to a message for a connected model: each goes into the message
// itself as a fenced block under its name, after what the user typed. The host's core writes
// messages of files the same way (host/core/attached_files.cpp); both must agree.
import { LIMITS } from "./limits";

/** A model reads a few hundred kilobytes at most; a larger file is better summarised first. */
export const MAX_ATTACHED_FILE_BYTES = LIMITS.attachedFileBytes;

export interface AttachedText {
  name: string;
  /** In bytes. */
  size: number;
  text: string;
}

export type FileRefusal = "too_large" | "not_text";

export type FileReading = { ok: true; file: AttachedText } | { ok: false; name: string; reason: FileRefusal };

// Fatal: a byte that is not UTF-8 refuses the file. A byte-order mark stays part of the text.
const decoder = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true });

/** The file's text, or why it cannot go to the model: too large, or not UTF-8 text (a NUL byte marks a binary file). */
export function decodeAttachedFile(name: string, bytes: Uint8Array): FileReading {
  if (bytes.byteLength > MAX_ATTACHED_FILE_BYTES) return { ok: false, name, reason: "too_large" };
  let text: string;
  try {
    text = decoder.decode(bytes);
  } catch {
    return { ok: false, name, reason: "not_text" };
  }
  if (text.includes("\0")) return { ok: false, name, reason: "not_text" };
  return { ok: true, file: { name, size: bytes.byteLength, text } };
}

/** Reads a picked file; a file over the limit is refused without reading it. */
export async function readAttachedFile(file: File): Promise<FileReading> {
  if (file.size > MAX_ATTACHED_FILE_BYTES) return { ok: false, name: file.name, reason: "too_large" };
  return decodeAttachedFile(file.name, new Uint8Array(await file.arrayBuffer()));
}

function longestBacktickRun(text: string): number {
  let longest = 0;
  for (const run of text.match(/`+/g) ?? []) longest = Math.max(longest, run.length);
  return longest;
}

// A name is one line of text: line breaks in it would make its own lines in the message.
const nameLine = (name: string) => name.replace(/[\u0000-\u001f\u007f]/g, " ");

/**
 * The content of the user's message: `typed`, then every file as its name, a fence, its text and
 * the fence again. The fence is longer than any run of backticks in the file, so that no file can
 * end its block early and pass its own text off as the user's.
 */
export function messageWithFiles(typed: string, files: readonly Pick<AttachedText, "name" | "text">[]): string {
  let message = typed;
  for (const { name, text } of files) {
    const fence = "`".repeat(Math.max(3, longestBacktickRun(text) + 1));
    if (message !== "") message += "\n\n";
    message += `${nameLine(name)}\n${fence}\n${text}`;
    if (text !== "" && !text.endsWith("\n")) message += "\n";
    message += fence;
  }
  return message;
}
