// Saved history where it used to lose or bring back what the user did, in the real host against
// the fake model server and real history files: deletes and Clear All made while disconnected,
// a delete after the saved list failed to load, the switch turned off and on during a reply,
// replies cut off by the model's length limit or its filter, and a second start the session bus
// cannot turn away.
import path from "node:path";
import { en } from "../../../i18n/translations";
import { expect } from "./fixtures";
import { APP_AUTOMATION, type Host } from "./harness";
import { connectModel, test, type ModelServer } from "./modelServer";
import {
  activeMessages,
  conversations,
  lastReplyNotice,
  lockHistory,
  openListed,
  query,
  repliesEnded,
  savedRows,
  savedTitles,
  send,
} from "./savedHistory";
import { cardText } from "./connectCard";
import { start, stop } from "./processes";
import { clickUntil, exists, pressUntil, rowCount, signInThroughStore, storeAct, storeRead } from "./workspace";

/** A new conversation with one exchange, its title the question; waits until the file holds it. */
async function savedExchange(host: Host, question: string): Promise<string> {
  const id = (await storeAct(host, "createConversation")) as string;
  await send(host, question);
  await repliesEnded(host, 2, `the reply to ${question}`);
  await host.waitFor(() => savedRows(host).filter((r) => r.content === question && r.state === "complete").length === 2, {
    message: `${question} in the file`,
  });
  return id;
}

/** Ends the program, starts it again connected to `server`, and signs in through the store. */
async function restartConnected(host: Host, server: ModelServer): Promise<void> {
  await host.restart();
  await connectModel(host, server);
  await signInThroughStore(host);
}

/** Disconnects from the settings' API tab, as the user would, and closes the settings. */
async function disconnect(host: Host): Promise<void> {
  await pressUntil(host, "ctrl+comma", () => exists(host, "settings-panel"), "the settings panel");
  await clickUntil(host, '[role="tab"]', async () => (await cardText(host)).includes(en.disconnectModel), "the API tab", en.apiDocs);
  await clickUntil(host, "button", async () => (await cardText(host)).includes(en.serverAddress), "Disconnect", en.disconnectModel);
  host.xdotool("key", "Escape");
  await host.waitFor(async () => !(await exists(host, "settings-panel")), { message: "the settings to close" });
}

test("a delete and a Clear All made while disconnected stay done after a restart", async ({ host, server }) => {
  await connectModel(host, server);
  await signInThroughStore(host);
  const [first] = [await savedExchange(host, "first"), await savedExchange(host, "second"), await savedExchange(host, "third")];

  await disconnect(host);
  await storeAct(host, "deleteConversation", first);
  await host.waitFor(() => !savedTitles(host).includes("first"), { message: "the delete in the file" });
  await restartConnected(host, server);
  await host.waitFor(async () => (await rowCount(host)) === 2, { message: "the two kept conversations listed" });
  expect((await conversations(host)).map((c) => c.title).sort()).toEqual(["second", "third"]);

  await disconnect(host);
  await storeAct(host, "clearAllConversations");
  await host.waitFor(() => savedTitles(host).length === 0, { message: "the file emptied" });
  await restartConnected(host, server);
  expect(await host.call("history.list", {})).toEqual({ ok: { ok: true, conversations: [] } });
  expect(savedRows(host)).toEqual([]);
});

test("deleting the one conversation on screen after the saved list failed to load deletes that one only; the list comes once the file is free", async ({ host, server }) => {
  await connectModel(host, server);
  await signInThroughStore(host);
  await savedExchange(host, "kept one");
  await savedExchange(host, "kept two");
  const kept = savedRows(host);

  // The next start lists while another process holds the file.
  await host.restart();
  let release = await lockHistory(host);
  try {
    await connectModel(host, server);
    await signInThroughStore(host);
    await host.waitFor(async () => ((await storeRead(host, "toasts")) as { message: string }[]).some((t) => t.message === en.historyReadFailed), {
      timeoutMs: 30_000,
      message: "the list's failure told",
    });
  } finally {
    await release();
  }
  expect(await rowCount(host)).toBe(0);
  // The notice stands over the composer until it has gone.
  await host.waitFor(async () => !(await exists(host, "toast")), { message: "the notice gone" });
  const shown = await savedExchange(host, "on screen");
  await storeAct(host, "deleteConversation", shown);
  await host.waitFor(() => !savedTitles(host).includes("on screen"), { message: "the delete in the file" });
  expect(savedRows(host)).toEqual(kept);
  // Asked for again once the file is free, the list brings the kept ones, and not the deleted one.
  await host.waitFor(async () => (await rowCount(host)) === 2, { timeoutMs: 30_000, message: "the kept conversations listed" });
  expect((await conversations(host)).map((c) => c.title).sort()).toEqual(["kept one", "kept two"]);
});

test("turning the switch off and on during a reply leaves the reply whole in the file", async ({ host, server }) => {
  await connectModel(host, server);
  await signInThroughStore(host);
  await server.scenario("slow", { gap_ms: 15 });
  const question = "نص `x = 1;`";
  await send(host, question);
  await host.waitFor(async () => ((await activeMessages(host))[1]?.content.length ?? 0) > question.length * 5, {
    message: "some of the reply",
  });
  await storeAct(host, "setSaveHistory", false);
  await host.waitFor(async () => ((await activeMessages(host))[1]?.content.length ?? 0) > question.length * 20, {
    message: "more of the reply, unsaved",
  });
  await storeAct(host, "setSaveHistory", true);
  expect((await activeMessages(host))[1].isStreaming).toBe(true);
  await repliesEnded(host, 2, "the reply", 40_000);
  await host.waitFor(() => savedRows(host).find((r) => r.role === "assistant")?.state === "complete", { message: "the reply finished in the file" });
  expect(savedRows(host).map((r) => [r.role, r.state, r.content])).toEqual([
    ["user", "complete", question],
    ["assistant", "complete", question.repeat(100)],
  ]);
});

test("replies cut off by the length limit or stopped by the server say so, live and after a restart", async ({ host, server }) => {
  const cases = [
    { scenario: "length", question: "cut off", notice: en.replyLengthLimit, state: "length" },
    { scenario: "content-filter", question: "filtered", notice: en.replyFiltered, state: "filtered" },
  ];
  await connectModel(host, server);
  await signInThroughStore(host);
  for (const c of cases) {
    await server.scenario(c.scenario);
    await storeAct(host, "createConversation");
    await send(host, c.question);
    await repliesEnded(host, 2, `the ${c.scenario} reply`);
    await host.waitFor(async () => (await lastReplyNotice(host)) === c.notice, { message: `${c.notice} shown live` });
    await host.waitFor(() => savedRows(host).some((r) => r.role === "assistant" && r.content === c.question && r.state === c.state), {
      message: `the ${c.scenario} reply saved with its state`,
    });
  }

  await restartConnected(host, server);
  await host.waitFor(async () => (await rowCount(host)) === cases.length, { message: "the conversations listed" });
  for (const c of cases) {
    await openListed(host, c.question);
    expect((await activeMessages(host)).map((m) => m.content)).toEqual([c.question, c.question]);
    await host.waitFor(async () => (await lastReplyNotice(host)) === c.notice, { message: `${c.notice} shown after the restart` });
  }
  expect(query(host, "PRAGMA integrity_check")).toEqual([{ integrity_check: "ok" }]);
});

test("a second start on another session bus, once the first has saved, ends with status 0 and leaves the file to the first", async ({ host, server }) => {
  await connectModel(host, server);
  await signInThroughStore(host);
  await savedExchange(host, "the first's");
  // The user starts it from another session: the same folders, and not the bus the first is on.
  const second = start(APP_AUTOMATION, [], { ...host.env, DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(host.dir, "another-bus")}` });
  try {
    await host.waitFor(() => second.exitCode !== null, { timeoutMs: 20_000, message: "the second start to end" });
    expect(second.exitCode).toBe(0);
  } finally {
    await stop(second);
  }
  expect(await host.windowCount()).toBe(1);
  await savedExchange(host, "the first's again");
});
