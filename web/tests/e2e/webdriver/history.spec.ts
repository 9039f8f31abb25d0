// Saved history of connected conversations in the real host, against the fake model server: the
// conversations come back after the program is started again, whole when begun before the model
// was connected, and nothing is kept before; the switch stops saving; Clear All empties the file;
// and the file stays whole through SIGKILLs at random moments.
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { en } from "../../../i18n/translations";
import { expect } from "./fixtures";
import type { Host } from "./harness";
import { connectModel, test } from "./modelServer";
import { clickUntil, exists, motionsDone, pressUntil, rowCount, send, signIn, signInThroughStore, storeAct, storeRead } from "./workspace";

interface Row {
  conversation_id: string;
  position: number;
  role: string;
  content: string;
}

const historyFile = (host: Host) => path.join(host.dir, "data", "nakhlora-ai", "history.sqlite3");

/** Runs `sql` on the history file with the sqlite3 program; the rows as objects. */
function query<T>(host: Host, sql: string): T[] {
  const result = spawnSync("sqlite3", ["-json", historyFile(host), sql], { encoding: "utf8" });
  if (result.status !== 0) throw new Error(`sqlite3: ${result.stderr}`);
  return result.stdout.trim() ? (JSON.parse(result.stdout) as T[]) : [];
}

// A message's text is kept as the pieces it was written in, in the order of their rows.
const savedRows = (host: Host) =>
  query<Row>(
    host,
    `SELECT conversation_id, position, role,
       coalesce((SELECT group_concat(text, '') FROM (SELECT text FROM texts WHERE message = m.key AND field = 0 ORDER BY rowid)), '') AS content
     FROM messages m ORDER BY conversation_id, position`,
  );

interface ShownMessage {
  feedback?: string;
  role: string;
  content: string;
  isStreaming: boolean;
}

async function conversations(host: Host): Promise<{ id: string; title: string; messages: ShownMessage[] }[]> {
  return (await storeRead(host, "conversations")) as { id: string; title: string; messages: ShownMessage[] }[];
}

/** Waits until the active conversation holds `count` messages, the last a reply that has ended. */
function repliesEnded(host: Host, count: number, what: string): Promise<unknown> {
  return host.waitFor(
    async () => {
      const active = await storeRead(host, "activeConversationId");
      const messages = (await conversations(host)).find((c) => c.id === active)?.messages ?? [];
      return messages.length === count && messages.at(-1)?.role === "assistant" && !messages.at(-1)?.isStreaming;
    },
    { timeoutMs: 20_000, message: what },
  );
}

test("connected conversations come back after a restart, whole; the switch stops saving; Clear All empties the file", async ({ host, server }) => {
  await signIn(host);
  // Without a model the placeholder answers, and nothing is kept: not even a file.
  await send(host, "مرحبا 🌴 first question");
  await repliesEnded(host, 2, "the first reply");
  expect(existsSync(historyFile(host))).toBe(false);
  // The next send finds the model connected: the conversation is kept from its beginning.
  await connectModel(host, server);
  await send(host, "second `code` question");
  await repliesEnded(host, 4, "the second reply");
  await motionsDone(host);
  await clickUntil(host, `[data-testid="message-row"]:nth-last-child(2) button[title="${en.good}"]`, () =>
    host.waitFor(() => query<{ details: string }>(host, "SELECT details FROM messages WHERE position = 3")[0]?.details.includes('"feedback":"up"'), { timeoutMs: 2000 }).catch(() => false),
    "the feedback kept",
  );
  await host.waitFor(() => savedRows(host).length === 4, { message: "the four messages in the file" });
  const shown = (await conversations(host))[0].messages.map((m) => [m.role, m.content]);

  await host.restart();
  await signIn(host);
  await host.waitFor(async () => (await rowCount(host)) === 1, { message: "the saved conversation in the sidebar" });
  expect((await conversations(host))[0].messages).toEqual([]); // loaded when opened, not before
  // A click aimed at a row still rising into place lands beside it.
  await motionsDone(host);
  await clickUntil(host, '[data-testid="sidebar-row"] button', async () => (await conversations(host))[0].messages.length === 4, "the conversation opened");
  expect((await conversations(host))[0].messages.map((m) => [m.role, m.content])).toEqual(shown);
  expect(shown.map(([role]) => role)).toEqual(["user", "assistant", "user", "assistant"]);
  expect(shown[0][1]).toBe("مرحبا 🌴 first question");
  expect(shown[3][1]).toBe("second `code` question");
  expect((await conversations(host))[0].messages[3].feedback).toBe("up");

  // The Data tab tells where the history is.
  await pressUntil(host, "ctrl+comma", () => exists(host, "settings-panel"), "the settings panel");
  await clickUntil(host, '[role="tab"]:nth-child(6)', () => exists(host, "history-folder"), "the data tab");
  expect(await host.run(() => document.querySelector('[data-testid="history-folder"]')?.textContent)).toBe(
    path.dirname(historyFile(host)),
  );

  // Off: nothing more is saved, and the user is asked about what was; kept on "Cancel".
  await clickUntil(host, '[role="tab"]:nth-child(4)', () => host.run((text: string) => document.body.innerText.includes(text), en.saveHistory), "the privacy tab");
  await host.click('[role="switch"]');
  await host.waitFor(async () => (await host.alertText()) === en.historyDeleteSavedConfirm, { message: "the question" });
  await host.answerAlert("dismiss");
  expect(await storeRead(host, "saveHistory")).toBe(false);
  host.xdotool("key", "Escape");
  await host.waitFor(async () => !(await exists(host, "settings-panel")), { message: "the panel to close" });
  await send(host, "not kept");
  await repliesEnded(host, 6, "the reply while saving is off");
  expect(savedRows(host)).toHaveLength(4);
  // On again: saved from then on.
  await storeAct(host, "setSaveHistory", true);
  await send(host, "kept again");
  await repliesEnded(host, 8, "the reply once saving is on");
  await host.waitFor(() => savedRows(host).some((r) => r.content === "kept again" && r.role === "assistant"), {
    message: "the new reply in the file",
  });

  await storeAct(host, "clearAllConversations");
  await host.waitFor(() => savedRows(host).length === 0, { message: "the file emptied" });
  expect(query(host, "SELECT id FROM conversations")).toEqual([]);
  for (const file of [historyFile(host), `${historyFile(host)}-wal`]) {
    expect(readFileSync(file).includes("kept again")).toBe(false);
  }
});

/** A small seeded generator (mulberry32), so that a failing run can be repeated. */
function seeded(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

test("SIGKILLs at random moments leave a whole file with every committed send complete", async ({ host, server }, testInfo) => {
  test.setTimeout(240_000);
  const seed = Number(process.env.HISTORY_KILL_SEED ?? Date.now() % 1_000_000);
  console.log(`history kill test seed: ${seed} (HISTORY_KILL_SEED=${seed} repeats it)`);
  testInfo.annotations.push({ type: "seed", description: String(seed) });
  const random = seeded(seed);
  await connectModel(host, server);
  // A reply streams for about a second, so that kills land before, during and after it.
  await server.scenario("slow", { gap_ms: 10 });

  const committed = new Set<string>();
  for (let round = 0; round < 20; round++) {
    await signInThroughStore(host);
    await storeAct(host, "createConversation");
    const text = `round ${round} ${"ق".repeat(round + 1)}`;
    await send(host, text);
    await host.waitFor(() => host.run(() => document.body.innerText.includes("round")), { message: "the message shown" });
    // Seen in the file before the kill: it must survive it.
    await new Promise((resolve) => setTimeout(resolve, random() * 1500));
    const before = savedRows(host);
    if (before.some((r) => r.role === "user" && r.content === text)) committed.add(text);
    await host.restart("SIGKILL");

    expect(query<{ integrity_check: string }>(host, "PRAGMA integrity_check")).toEqual([{ integrity_check: "ok" }]);
    const rows = savedRows(host);
    for (const sent of committed) expect(rows.some((r) => r.role === "user" && r.content === sent), `${sent} kept`).toBe(true);
    for (const row of rows) {
      const question = rows.find((r) => r.conversation_id === row.conversation_id && r.position === 0)?.content ?? "";
      if (row.role === "user") expect(row.content).toMatch(/^round \d+ ق+$/);
      // A reply is the question echoed 100 times, written whole or as a part of its beginning.
      else expect(question.repeat(100).startsWith(row.content), `reply of ${question}`).toBe(true);
    }
  }
  expect(committed.size).toBeGreaterThan(0);
});
