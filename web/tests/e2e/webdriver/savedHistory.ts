// Steps of the real-host checks of saved history: the file read with the sqlite3 program, a send
// from the composer, the workspace's conversations and the waits on their replies.
import { spawn, spawnSync } from "node:child_process";
import path from "node:path";
import type { Host } from "./harness";
import { firstLine } from "./processes";
import { clickUntil, fillField, motionsDone, storeRead } from "./workspace";

export const FIELD = '[data-testid="composer"] textarea';

export interface Row {
  conversation_id: string;
  position: number;
  role: string;
  state: string;
  content: string;
}

export const historyFile = (host: Host) => path.join(host.dir, "data", "nakhlora-ai", "history.sqlite3");

/** Runs `sql` on the history file with the sqlite3 program; the rows as objects. */
export function query<T>(host: Host, sql: string): T[] {
  const result = spawnSync("sqlite3", ["-json", historyFile(host), sql], { encoding: "utf8", maxBuffer: 64 * 1024 * 1024 });
  if (result.status !== 0) throw new Error(`sqlite3: ${result.stderr}`);
  return result.stdout.trim() ? (JSON.parse(result.stdout) as T[]) : [];
}

/** The saved messages with their text, put together from the pieces it was written in. */
export function savedRows(host: Host): Row[] {
  const messages = query<Omit<Row, "content"> & { key: number }>(
    host,
    "SELECT key, conversation_id, position, role, state FROM messages ORDER BY conversation_id, position",
  );
  const pieces = query<{ message: number; text: string }>(host, "SELECT message, text FROM texts WHERE field = 0 ORDER BY rowid");
  const content = new Map<number, string>();
  for (const { message, text } of pieces) content.set(message, (content.get(message) ?? "") + text);
  return messages.map(({ key, ...row }) => ({ ...row, content: content.get(key) ?? "" }));
}

export const savedTitles = (host: Host) => query<{ title: string }>(host, "SELECT title FROM conversations ORDER BY title").map((r) => r.title);

/**
 * Holds the history file with another process's exclusive lock (the sqlite3 program, a write
 * made in exclusive locking mode and its connection kept open) until the function returned lets go.
 */
export async function lockHistory(host: Host): Promise<() => Promise<void>> {
  const holder = spawn("sqlite3", [historyFile(host)], { stdio: ["pipe", "pipe", "inherit"] });
  holder.stdin!.write("PRAGMA locking_mode = EXCLUSIVE;\nBEGIN EXCLUSIVE;\nUPDATE conversations SET title = title;\nCOMMIT;\nSELECT 'held';\n");
  await firstLine(holder, "the sqlite3 program holding the lock");
  return () =>
    new Promise<void>((resolve) => {
      holder.once("exit", () => resolve());
      holder.stdin!.end();
    });
}

/** Sends `text` from the composer as the user would (the text set at once, then Return). */
export async function send(host: Host, text: string): Promise<void> {
  const focused = () => host.run((q: string) => document.activeElement?.matches(q) ?? false, FIELD);
  await clickUntil(host, FIELD, focused, "the focus in the composer");
  await fillField(host, FIELD, text);
  host.xdotool("key", "Return");
}

export interface ShownMessage {
  feedback?: string;
  role: string;
  content: string;
  isStreaming: boolean;
  state?: string;
}

export interface ShownConversation {
  id: string;
  title: string;
  load?: string;
  messages: ShownMessage[];
}

export async function conversations(host: Host): Promise<ShownConversation[]> {
  return (await storeRead(host, "conversations")) as ShownConversation[];
}

export async function activeMessages(host: Host): Promise<ShownMessage[]> {
  const active = await storeRead(host, "activeConversationId");
  return (await conversations(host)).find((c) => c.id === active)?.messages ?? [];
}

/** Waits until the active conversation holds `count` messages, the last a reply that has ended. */
export function repliesEnded(host: Host, count: number, what: string, timeoutMs = 20_000): Promise<unknown> {
  return host.waitFor(
    async () => {
      const messages = await activeMessages(host);
      return messages.length === count && messages.at(-1)?.role === "assistant" && !messages.at(-1)?.isStreaming;
    },
    { timeoutMs, message: what },
  );
}

/** Opens the listed conversation titled `title` with a real click, once its row holds still. */
export async function openListed(host: Host, title: string, loaded = true): Promise<void> {
  await motionsDone(host);
  const opened = async () => {
    const c = (await conversations(host)).find((x) => x.title === title);
    return c !== undefined && (await storeRead(host, "activeConversationId")) === c.id && (!loaded || (c.load === undefined && c.messages.length > 0));
  };
  await clickUntil(host, '[data-testid="sidebar-row"] button', opened, `the conversation ${title} opened`, title);
}

/** What the last reply says of how it ended (interrupted, cut off, filtered, failed), or null. */
export const lastReplyNotice = (host: Host) =>
  host.run(() => {
    const rows = document.querySelectorAll('[data-testid="message-row"]');
    return rows[rows.length - 1]?.querySelector('[data-testid="reply-failure"] p')?.textContent ?? null;
  });
