// Saved history of connected conversations in the real host, against the fake model server: the
// conversations come back after the program is started again, whole when begun before the model
// was connected, and nothing is kept before; the switch stops saving; Clear All empties the file;
// the file stays whole through SIGKILLs at random moments, and a reply cut short by one says so; a
// send right after opening a saved conversation carries all of it; and a reply of 1.5 MiB comes
// back whole, in the conversation and in an export made before anything was opened.
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { en } from "../../../i18n/translations";
import { expect } from "./fixtures";
import { connectModel, test } from "./modelServer";
import type { Host } from "./harness";
import { activeMessages, conversations, FIELD, historyFile, lastReplyNotice, openListed, query, repliesEnded, savedRows, send } from "./savedHistory";
import { clickUntil, exists, motionsDone, pressUntil, rowCount, signIn, signInThroughStore, storeAct, storeRead } from "./workspace";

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

/** Opens the conversation `id` through the store and waits for its saved messages to be in. */
async function openSaved(host: Host, id: string): Promise<void> {
  await storeAct(host, "setActiveConversation", id);
  await host.waitFor(async () => (await conversations(host)).find((c) => c.id === id)?.load === undefined, { message: `${id} loaded` });
}

test("SIGKILLs at random moments leave a whole file: every ended reply whole, the one streaming shown as interrupted", async ({ host, server }, testInfo) => {
  test.setTimeout(300_000);
  const seed = Number(process.env.HISTORY_KILL_SEED ?? Date.now() % 1_000_000);
  console.log(`history kill test seed: ${seed} (HISTORY_KILL_SEED=${seed} repeats it)`);
  testInfo.annotations.push({ type: "seed", description: String(seed) });
  const random = seeded(seed);
  await connectModel(host, server);
  // A reply streams for half a second to a second and a half, so that kills land before, during
  // and after it.
  await server.scenario("slow", { gap_ms: 2 });

  const committed = new Set<string>();
  const interrupted = new Set<string>();
  const ended = new Set<string>();
  for (let round = 0; round <= 20; round++) {
    await signInThroughStore(host);
    // A reply the last kill cut short says so once opened.
    for (const { conversation_id: id } of query<{ conversation_id: string }>(host, "SELECT conversation_id FROM messages WHERE state = 'streaming'")) {
      if (interrupted.has(id)) continue;
      interrupted.add(id);
      await openSaved(host, id);
      await host.waitFor(async () => (await lastReplyNotice(host)) === en.replyInterrupted, { message: "the cut reply shown as interrupted" });
    }
    if (round === 20) break;
    await storeAct(host, "createConversation");
    const text = `round ${round} ${"ق".repeat(round + 1)}`;
    await send(host, text);
    await host.waitFor(() => host.run((t: string) => document.body.innerText.includes(t), text), { message: "the message shown" });
    // Seen in the file before the kill: it must survive it.
    await new Promise((resolve) => setTimeout(resolve, random() * 2000));
    if (savedRows(host).some((r) => r.role === "user" && r.content === text)) committed.add(text);
    await host.restart("SIGKILL");

    expect(query<{ integrity_check: string }>(host, "PRAGMA integrity_check")).toEqual([{ integrity_check: "ok" }]);
    const rows = savedRows(host);
    for (const sent of committed) expect(rows.some((r) => r.role === "user" && r.content === sent), `${sent} kept`).toBe(true);
    for (const row of rows) {
      const question = rows.find((r) => r.conversation_id === row.conversation_id && r.position === 0)?.content ?? "";
      if (row.role === "user") expect(row.content).toMatch(/^round \d+ ق+$/);
      // A reply is the question echoed 100 times: whole once it ended, a part of its beginning while it streamed.
      else if (row.state === "complete") {
        expect(row.content, `reply of ${question}`).toBe(question.repeat(100));
        ended.add(row.conversation_id);
      }
      else expect([row.state, question.repeat(100).startsWith(row.content)], `reply of ${question}`).toEqual(["streaming", true]);
    }
  }
  console.log(`history kill test: ${committed.size} sends kept, ${ended.size} replies ended whole, ${interrupted.size} cut short`);
  expect(committed.size).toBeGreaterThan(0);
});

test("a send straight after opening a saved conversation reaches the model with the earlier messages and is saved", async ({ host, server }) => {
  await connectModel(host, server);
  await signInThroughStore(host);
  for (const [i, question] of ["earlier one", "earlier two"].entries()) {
    await send(host, question);
    await repliesEnded(host, 2 * (i + 1), `the reply to ${question}`);
  }
  await host.waitFor(() => savedRows(host).filter((r) => r.state === "complete").length === 4, { message: "the four messages in the file" });

  await host.restart();
  await signInThroughStore(host);
  await host.waitFor(async () => (await rowCount(host)) === 1, { message: "the saved conversation listed" });
  await openListed(host, "earlier one", false);
  await send(host, "right away");
  // Return while the messages load leaves the text in the composer, for Return once they are in.
  await host.waitFor(
    async () => {
      const shown = await activeMessages(host);
      if (shown.some((m) => m.content === "right away")) return true;
      const waiting = await host.run((q: string) => (document.querySelector(q) as HTMLTextAreaElement).value === "right away", FIELD);
      if (waiting && shown.length === 4) host.xdotool("key", "Return");
      return false;
    },
    { message: "the send made" },
  );
  await repliesEnded(host, 6, "the reply to the send");
  expect((await server.chatRequests()).at(-1)!.messages).toEqual(
    ["earlier one", "earlier two", "right away"].flatMap((q, i, all) => [{ role: "user", content: q }, ...(i < all.length - 1 ? [{ role: "assistant", content: q }] : [])]),
  );
  await host.waitFor(() => savedRows(host).filter((r) => r.state === "complete").length === 6, { message: "the six messages in the file" });
  expect(savedRows(host).map((r) => r.content)).toEqual(["earlier one", "earlier one", "earlier two", "earlier two", "right away", "right away"]);
});

// About 15 KiB of Arabic prose and code, echoed 100 times: a reply of about 1.5 MiB.
const LONG_QUESTION = Array.from({ length: 220 }, (_, i) => `// سطر ${i}: مرحبا بالعالم\nconst value${i} = "نخلة ${i}";`).join("\n");

test("a 1.5 MiB reply is restored whole after a restart, and the export made before opening anything holds every message", async ({ host, server }) => {
  test.setTimeout(180_000);
  expect(Buffer.byteLength(LONG_QUESTION.repeat(100))).toBeGreaterThan(1.5 * 1024 * 1024);
  await connectModel(host, server);
  await signInThroughStore(host);
  await send(host, "short");
  await repliesEnded(host, 2, "the short reply");
  await storeAct(host, "createConversation");
  await server.scenario("slow", { gap_ms: 0, piece: 1000 });
  await send(host, LONG_QUESTION);
  await repliesEnded(host, 2, "the long reply", 90_000);
  await host.waitFor(() => savedRows(host).filter((r) => r.state === "complete").length === 4, { timeoutMs: 30_000, message: "the long reply finished in the file" });
  const saved = savedRows(host);
  expect(saved.find((r) => r.role === "assistant" && r.content.length > 100)?.content).toBe(LONG_QUESTION.repeat(100));

  await host.restart();
  await signInThroughStore(host);
  await host.waitFor(async () => (await rowCount(host)) === 2, { message: "both conversations listed" });
  await pressUntil(host, "ctrl+comma", () => exists(host, "settings-panel"), "the settings panel");
  await clickUntil(host, '[role="tab"]:nth-child(6)', () => exists(host, "history-folder"), "the data tab");
  const exported = path.join(host.downloads, "nakhlora-conversations.json");
  await clickUntil(host, "button", async () => existsSync(exported), "the export", en.exportData);
  const file = await host.waitFor(() => {
    try {
      return JSON.parse(readFileSync(exported, "utf8")) as { id: string; messages: { role: string; content: string; state: string }[] }[];
    } catch {
      return null; // still being written
    }
  }, { message: "the export written" });
  const byConversation = (rows: { role: string; content: string; state: string }[]) => rows.map((r) => [r.role, r.state, r.content]);
  expect(file!.map((c) => byConversation(c.messages)).sort()).toEqual(
    [...new Set(saved.map((r) => r.conversation_id))].map((id) => byConversation(saved.filter((r) => r.conversation_id === id))).sort(),
  );
  expect((await conversations(host)).every((c) => c.messages.length === 0)).toBe(true);

  host.xdotool("key", "Escape");
  await host.waitFor(async () => !(await exists(host, "settings-panel")), { message: "the settings to close" });
  const long = saved.find((r) => r.content === LONG_QUESTION)!.conversation_id;
  await openSaved(host, long);
  expect((await conversations(host)).find((c) => c.id === long)!.messages.map((m) => m.content)).toEqual([LONG_QUESTION, LONG_QUESTION.repeat(100)]);
});
