// Replies from a connected model in the real host, against the fake OpenAI-compatible server:
// streamed in English and Arabic, stopped, asked again, failing visibly and recovering, with
// thinking, files and images; and the placeholder again once disconnected.
import { spawnSync } from "node:child_process";
import { ar, en } from "../../../i18n/translations";
import { SEND_REPLY } from "../../../lib/replyFlow";
import { expect } from "./fixtures";
import type { Host } from "./harness";
import { ModelServer, connectModel, test } from "./modelServer";
import { clickUntil, motionsDone, signIn, storeAct, storeRead } from "./workspace";

const FIELD = '[data-testid="composer"] textarea';
const ROW = '[data-testid="message-row"]';
/** The last row of the list: the end marker follows it. */
const LAST_ROW = `${ROW}:nth-last-child(2)`;

interface StoredMessage {
  role: string;
  content: string;
  isStreaming: boolean;
  reasoning?: string;
  failure?: { kind: string; detail: string };
}

/** The messages of the conversation shown. */
async function messages(host: Host): Promise<StoredMessage[]> {
  const [conversations, active] = await Promise.all([storeRead(host, "conversations"), storeRead(host, "activeConversationId")]);
  return (conversations as { id: string; messages: StoredMessage[] }[]).find((c) => c.id === active)?.messages ?? [];
}

/** Waits until the conversation holds `count` messages, the last a reply that has ended, and returns that reply. */
function endedReply(host: Host, count: number, what: string): Promise<StoredMessage> {
  return host.waitFor<StoredMessage | null>(
    async () => {
      const shown = await messages(host);
      const last = shown.at(-1);
      return shown.length === count && last?.role === "assistant" && !last.isStreaming ? last : null;
    },
    { timeoutMs: 20_000, message: what },
  ) as Promise<StoredMessage>;
}

/** The text of the element `selector` once it passes `check` (the page draws a change a little after the store has it). */
function textOnceShown(host: Host, selector: string, check: (text: string) => boolean, what: string): Promise<string> {
  return host.waitFor(
    async () => {
      const shown = await host.run((q: string) => document.querySelector(q)?.textContent ?? null, selector);
      // Thrown, so that a timeout tells what was shown instead.
      if (shown === null || !check(shown)) throw new Error(`shown: ${JSON.stringify(shown)}`);
      return shown;
    },
    { message: what },
  );
}

/**
 * Waits until the page draws frames again: on a loaded machine the first seconds of the workspace
 * may pass without one, and a reply's text is drawn frame by frame.
 */
const framesFlowing = (host: Host) =>
  host.waitFor(
    () =>
      host.run(
        () =>
          new Promise<boolean>((resolve) => {
            let frames = 0;
            const next = () => (++frames === 10 ? resolve(true) : requestAnimationFrame(next));
            requestAnimationFrame(next);
            setTimeout(() => resolve(false), 1000);
          }),
      ),
    { timeoutMs: 30_000, message: "the page to draw frames" },
  );

/** A real click once the rows have stopped moving: one aimed at a row still rising into place lands beside it. */
async function clickSettled(host: Host, selector: string, done: () => Promise<boolean>, what: string): Promise<void> {
  await motionsDone(host);
  await clickUntil(host, selector, done, what);
}

/** Types into the composer on the real keyboard and presses Enter. */
async function typeAndSend(host: Host, text: string): Promise<void> {
  const focused = () => host.run((q: string) => document.activeElement?.matches(q) ?? false, FIELD);
  await clickUntil(host, FIELD, focused, "the focus in the composer");
  host.xdotool("type", "--delay", "15", text);
  await host.waitFor(async () => (await host.run((q: string) => (document.querySelector(q) as HTMLTextAreaElement).value, FIELD)) === text, {
    message: "the typed text",
  });
  host.xdotool("key", "Return");
}

/** Focuses a text field and sets its value as typing would (for texts not needed typed key by key). */
const fill = (host: Host, selector: string, value: string) =>
  host.run(
    (q: string, text: string) => {
      const field = document.querySelector(q) as HTMLTextAreaElement;
      field.focus();
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!.call(field, text);
      field.dispatchEvent(new Event("input", { bubbles: true }));
    },
    selector,
    value,
  );

interface Step {
  /** How many frames the page had drawn by then. */
  frame: number;
  typing: boolean;
  /** The last row's text when the assistant wrote it. */
  text: string | null;
  stop: boolean;
}

/** Records every change of what the conversation shows: the typing dots, the last reply's text, the stop button. */
const traceReplies = (host: Host, stopTitle: string) =>
  host.run((title: string) => {
    const w = window as unknown as { __replyTrace?: { steps: unknown[]; observer: MutationObserver } };
    w.__replyTrace?.observer.disconnect();
    const steps: { typing: boolean; text: string | null; stop: boolean; frame?: number }[] = [];
    let frame = 0;
    const count = () => {
      frame++;
      requestAnimationFrame(count);
    };
    requestAnimationFrame(count);
    const record = () => {
      const rows = document.querySelectorAll<HTMLElement>('[data-testid="message-row"]');
      const last = rows[rows.length - 1];
      const step = {
        typing: document.querySelector('[data-testid="typing-indicator"]') !== null,
        text: last?.dataset.role === "assistant" ? (last.querySelector('[data-testid="message-bubble"]')?.textContent ?? "") : null,
        stop: document.querySelector(`[title="${title}"]`) !== null,
      };
      const previous = steps.at(-1);
      if (!previous || previous.typing !== step.typing || previous.text !== step.text || previous.stop !== step.stop) steps.push({ ...step, frame });
    };
    record();
    const observer = new MutationObserver(record);
    observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    w.__replyTrace = { steps, observer };
  }, stopTitle);

const traced = (host: Host) => host.run(() => (window as unknown as { __replyTrace: { steps: Step[] } }).__replyTrace.steps);

/** The dots first, then the text growing in place to `final`, with the stop button while it grows. */
function expectGrowth(steps: Step[], final: string): void {
  const first = steps.findIndex((s) => s.typing && s.text === null);
  expect(first, `the typing indicator before the first text: ${JSON.stringify(steps)}`).toBeGreaterThanOrEqual(0);
  const shown = steps.slice(first).filter((s) => s.text !== null);
  const texts = shown.map((s) => s.text!);
  expect(texts.at(-1)).toBe(final);
  texts.forEach((text, i) => expect(text.startsWith(texts[i - 1] ?? ""), `${JSON.stringify(texts[i - 1])} grows into ${JSON.stringify(text)}`).toBe(true));
  expect(texts.length, `the text grows in place (frames drawn by then as "frame"): ${JSON.stringify(shown)}`).toBeGreaterThanOrEqual(2);
  for (const step of shown) expect(step.typing, "no typing dots once text shows").toBe(false);
  for (const step of shown.filter((s) => s.text !== final)) expect(step.stop, "the stop button while the text grows").toBe(true);
}

test("replies stream in English and in Arabic with the conversation as context; disconnecting brings back the placeholder", async ({ host, server }) => {
  await signIn(host);
  // A conversation from before the connection: the list is drawn before the first reply starts.
  const id = await storeAct(host, "createConversation");
  await storeAct(host, "addMessage", id, "user", "Earlier question");
  await storeAct(host, "addMessage", id, "assistant", "Earlier answer");
  await host.waitFor(() => host.run((q: string) => document.querySelectorAll(q).length === 2, ROW), { message: "the earlier messages" });
  await connectModel(host, server);
  await framesFlowing(host);
  // A piece every 600 ms: frames see the text grow even on a loaded machine, where they come seldom.
  await server.scenario("pings", { gap_ms: 300 });

  const cases = [
    { lang: "en", t: en, layout: "us", text: "Hello from the desktop", footer: `echo · 8 ${en.tokens}` },
    { lang: "ar", t: ar, layout: "ara", text: "مرحبا بالعالم", footer: `echo · 5 ${ar.tokens}` },
  ] as const;
  for (const [i, { lang, t, layout, text, footer }] of cases.entries()) {
    await storeAct(host, "setLanguage", lang);
    const keyboard = spawnSync("setxkbmap", ["-layout", layout], { env: host.env, encoding: "utf8" });
    expect(keyboard.status, keyboard.stderr).toBe(0);
    await traceReplies(host, t.stopGenerating);
    await typeAndSend(host, text);

    // Byte for byte what the server sent: it echoes the message.
    expect((await endedReply(host, 4 + 2 * i, `the reply in ${lang}`)).content).toBe(text);
    await textOnceShown(host, `${LAST_ROW} [data-testid="message-bubble"]`, (shown) => shown === text, "the whole reply");
    expectGrowth(await traced(host), text);
    await textOnceShown(host, `${LAST_ROW} [data-testid="reply-footer"]`, (shown) => shown.startsWith(footer), "the footer");
    // Earlier messages go with each request as context, oldest first.
    const requests = await server.chatRequests();
    expect(requests).toHaveLength(i + 1);
    expect(requests[i].messages).toEqual([
      { role: "user", content: "Earlier question" },
      { role: "assistant", content: "Earlier answer" },
      ...cases.slice(0, i + 1).flatMap((c, j) => [{ role: "user", content: c.text }, ...(j < i ? [{ role: "assistant", content: c.text }] : [])]),
    ]);
  }

  expect(await host.call("model.disconnect")).toMatchObject({ ok: { connected: false } });
  await typeAndSend(host, "بعد");
  expect((await endedReply(host, 8, "the placeholder reply")).content).toBe(SEND_REPLY);
  expect(await server.chatRequests()).toHaveLength(2);
});

test("stop ends the request at once and keeps the text; regenerate and edit ask again with the conversation up to there", async ({ host, server }) => {
  await signIn(host);
  await connectModel(host, server);
  await framesFlowing(host);
  await server.scenario("slow", { gap_ms: 40 });
  const full = "Stop me".repeat(100);
  await typeAndSend(host, "Stop me");
  await host.waitFor(async () => ((await messages(host)).at(-1)?.content.length ?? 0) > 30, { timeoutMs: 20_000, message: "some of the slow reply" });

  // Enter does not send while the reply streams in this conversation.
  await fill(host, FIELD, "not now");
  host.xdotool("key", "Return");
  await clickUntil(host, `[title="${en.stopGenerating}"]`, async () => (await messages(host)).at(-1)?.isStreaming === false, "the stop");
  const kept = (await messages(host)).at(-1)!.content;
  await host.waitFor(async () => (await server.chatRequests())[0]?.hung_up, { message: "the server to see the hang-up" });
  expect(full.startsWith(kept) && kept.length < full.length, `a part of the reply: ${kept}`).toBe(true);
  expect((await messages(host)).map((m) => m.content)).toEqual(["Stop me", kept]);
  expect(await host.run((q: string) => (document.querySelector(q) as HTMLTextAreaElement).value, FIELD)).toBe("not now");
  await textOnceShown(host, `${LAST_ROW} [data-testid="message-bubble"]`, (shown) => shown === kept, "the kept text");
  expect(await storeRead(host, "isTyping")).toBe(false);

  await server.scenario("echo");
  await fill(host, FIELD, "Second question");
  host.xdotool("key", "Return");
  expect((await endedReply(host, 4, "the second reply")).content).toBe("Second question");

  // Regenerate: the same conversation again, without the reply it replaces.
  await clickSettled(host, `${LAST_ROW} [title="${en.regenerate}"]`, async () => (await server.chatRequests()).length === 3, "the regenerate");
  expect((await endedReply(host, 4, "the regenerated reply")).content).toBe("Second question");
  const context = [
    { role: "user", content: "Stop me" },
    { role: "assistant", content: kept },
    { role: "user", content: "Second question" },
  ];
  expect((await server.chatRequests())[2].messages).toEqual(context);

  // Edit the first question: what followed it goes, and the model answers the new text alone.
  const firstQuestion = `${ROW}:nth-child(1)`;
  await clickSettled(host, `${firstQuestion} [title="${en.editMessage}"]`, () => host.run(() => document.querySelector('[data-testid="message-editor"]') !== null), "the editor");
  await fill(host, '[data-testid="message-editor"]', "Edited question");
  await clickSettled(host, `[title="${en.saveEdit}"]`, async () => (await server.chatRequests()).length === 4, "the edit's request");
  expect((await endedReply(host, 2, "the reply to the edit")).content).toBe("Edited question");
  expect((await server.chatRequests())[3].messages).toEqual([{ role: "user", content: "Edited question" }]);
  expect((await messages(host)).map((m) => m.content)).toEqual(["Edited question", "Edited question"]);
});

test("a refused key shows in the reply and a toast with Retry, which answers once the server recovers; thinking stays apart from the answer", async ({
  host,
  server,
}) => {
  await signIn(host);
  await connectModel(host, server);
  await framesFlowing(host);
  await server.scenario("401");
  await storeAct(host, "setLanguage", "ar");
  await fill(host, FIELD, "سؤال");
  host.xdotool("key", "Return");
  // A toast lasts 3 s: watched for from the send on.
  const toast = host.waitFor(
    async () => ((await storeRead(host, "toasts")) as { message: string }[]).some((t) => t.message === ar.replyFailedUnauthorized),
    { timeoutMs: 20_000, intervalMs: 50, message: "the toast" },
  );

  const failed = await endedReply(host, 2, "the failed reply");
  expect(failed).toMatchObject({ content: "", failure: { kind: "unauthorized" } });
  expect(failed.failure!.detail).not.toBe("");
  const notice = `${LAST_ROW} [data-testid="reply-failure"]`;
  const said = await textOnceShown(host, notice, (shown) => shown.includes(ar.replyFailedUnauthorized), "the failure in Arabic");
  expect(said).toContain(failed.failure!.detail);
  expect(said).toContain(ar.retry);
  await toast;
  expect((await messages(host))[0]).toMatchObject({ role: "user", content: "سؤال" });

  // The server recovers, and thinks before it answers.
  await server.scenario("reasoning-content");
  await clickSettled(host, `${notice} button`, async () => (await server.chatRequests()).length === 2, "the retry");
  const answered = await endedReply(host, 2, "the retried reply");
  expect(answered).toMatchObject({ content: "سؤال", reasoning: "Thinking it over." });
  expect(answered.failure).toBeUndefined();
  expect((await server.chatRequests())[1].messages).toEqual([{ role: "user", content: "سؤال" }]);

  // The thinking block is closed once the answer has begun; opened, it shows the reasoning apart.
  const block = `${LAST_ROW} [data-testid="thinking-block"]`;
  await textOnceShown(host, `${LAST_ROW} .prose`, (shown) => shown === "سؤال", "the answer");
  expect(await host.run((q: string) => document.querySelector(q)?.getAttribute("aria-expanded"), `${block} button`)).toBe("false");
  await clickSettled(host, `${block} button`, () => host.run((q: string) => document.querySelector(q) !== null, `${block} [data-testid="thinking-text"]`), "the open thinking block");
  expect(await host.run((q: string) => document.querySelector(q)!.textContent, `${block} [data-testid="thinking-text"]`)).toBe("Thinking it over.");

  // Copy takes the answer alone.
  await clickSettled(host, `${LAST_ROW} [title="${ar.copy}"]`, () => host.run((q: string) => document.querySelector(q) !== null, `${LAST_ROW} svg.lucide-check`), "the copy tick");
  const clipboard = spawnSync("xclip", ["-selection", "clipboard", "-out", "-target", "UTF8_STRING"], { env: host.env, encoding: "utf8", timeout: 10_000 });
  expect(clipboard.stdout).toBe("سؤال");
});

test("a server that asks to wait is waited out with the wait shown in the reply, gone once the answer comes", async ({ host, server }) => {
  await signIn(host);
  await connectModel(host, server);
  await framesFlowing(host);
  await server.scenario("429-once", { retry_after: 3 });
  await typeAndSend(host, "Patience");
  const wait = '[data-testid="message-list"] [data-testid="reply-wait"]';
  await textOnceShown(host, wait, (shown) => shown === en.serverAsksToWait.replace("{seconds}", "3"), "the wait");
  expect((await messages(host)).at(-1)).toMatchObject({ content: "", isStreaming: true });

  expect((await endedReply(host, 2, "the reply after the wait")).content).toBe("Patience");
  await host.waitFor(() => host.run((q: string) => document.querySelector(q) === null, wait), { message: "the wait gone" });
  expect(await server.chatRequests()).toHaveLength(2);
});

test("text files go with the message as fenced blocks and others are refused at once; a reply's images are links, never fetched", async ({ host, server }) => {
  await signIn(host);
  await connectModel(host, server);
  await framesFlowing(host);
  const notes = "line with ``` inside\n";
  // Picked as the file chooser would: WebDriver cancels every real chooser.
  await host.run((text: string) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([text], "notes.md", { type: "text/markdown" }));
    transfer.items.add(new File([new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0, 0xff])], "photo.png", { type: "image/png" }));
    const picker = document.querySelector('[data-testid="file-picker"]') as HTMLInputElement;
    picker.files = transfer.files;
    picker.dispatchEvent(new Event("change", { bubbles: true }));
  }, notes);
  const chips = () => host.run(() => Array.from(document.querySelectorAll('[data-testid="composer"] [data-testid="attachment-chip"]'), (c) => c.textContent));
  await host.waitFor(async () => (await chips()).length === 1, { message: "the text file's chip" });
  expect((await chips())[0]).toContain("notes.md");
  await textOnceShown(host, '[data-testid="toast"]', (shown) => shown.includes(`photo.png ${en.fileNotText}`), "the refusal");

  await fill(host, FIELD, "Summarise ![chart](https://example.com/chart.png)");
  host.xdotool("key", "Return");
  const sent = "Summarise ![chart](https://example.com/chart.png)\n\nnotes.md\n````\nline with ``` inside\n````";
  expect((await endedReply(host, 2, "the reply")).content).toBe(sent);
  expect((await server.chatRequests())[0].messages).toEqual([{ role: "user", content: sent }]);
  await textOnceShown(host, `${ROW}:nth-child(1) [data-testid="message-attachments"]`, (shown) => shown.includes("notes.md"), "the file's chip");

  // The echoed image is a link to its address, and nothing was fetched from it.
  await textOnceShown(host, `${LAST_ROW} [data-testid="reply-image"]`, (shown) => shown === "chart", "the image's link");
  expect(
    await host.run((q: string) => {
      const row = document.querySelector(q)!;
      const link = row.querySelector<HTMLAnchorElement>('[data-testid="reply-image"] a');
      return { images: row.querySelectorAll('[data-testid="message-bubble"] img').length, href: link?.href, target: link?.target, text: link?.textContent };
    }, LAST_ROW),
  ).toEqual({ images: 0, href: "https://example.com/chart.png", target: "_blank", text: "chart" });
  expect(await host.run(() => performance.getEntriesByType("resource").some((e) => e.name.includes("example.com")))).toBe(false);
});
