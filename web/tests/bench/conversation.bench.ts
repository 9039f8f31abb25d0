// One conversation of 2,000 messages: how long it takes to show, how long a send takes from the
// Enter key to the painted reply, how smoothly it scrolls, and which rows render while a reply
// streams in.
//
// "Painted" is the end of the frame that shows the change: the first animation frame after the
// change is committed, then a task queued from it, which runs once that frame has been drawn.
import type { Page } from "@playwright/test";
import { FIRST_SHOWN } from "../../hooks/useMessageWindow";
import { en } from "../../i18n/translations";
import { test } from "../e2e/fixtures";
import { ChatPage } from "../e2e/pages/ChatPage";
import { ConversationPage } from "../e2e/pages/ConversationPage";
import { countRowRenders, ROW_RENDERS_GLOBAL } from "../e2e/support/rowRenders";
import { STORE_GLOBAL } from "../e2e/support/storeHook";
import { median, report } from "./report";

const MESSAGES = 2000;
const SAMPLES = 15;
const TICKS = 100;

interface Counter {
  rendersOf: Record<string, number>;
}

interface Probe {
  /** Sends: milliseconds from the Enter key to the painted reply, and the longest frame meanwhile. */
  sends: { ms: number; longest: number }[];
  /** The longest frame since `longest` was last reset. */
  longest: number;
  /** Every frame's length, while `frames` is a list. */
  frames: number[] | null;
}

const PROBE = "__benchProbe";

/** Serialised into the page: times each Enter in the composer until its reply is painted. */
function installProbe(name: string): void {
  const probe: Probe = { sends: [], longest: 0, frames: null };
  (window as unknown as Record<string, Probe>)[name] = probe;
  let previous = 0;
  // The clock when the callback runs, not the frame's start: a frame held up by a long task counts whole.
  const frame = () => {
    const now = performance.now();
    if (previous) {
      probe.longest = Math.max(probe.longest, now - previous);
      probe.frames?.push(now - previous);
    }
    previous = now;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  const rows = () => document.querySelectorAll('[data-testid="message-row"]').length;
  addEventListener(
    "keydown",
    (event) => {
      if (event.key !== "Enter" || !(event.target instanceof HTMLTextAreaElement)) return;
      const start = performance.now();
      const before = rows();
      probe.longest = 0;
      const check = () => {
        if (rows() < before + 2) return void requestAnimationFrame(check);
        setTimeout(() => probe.sends.push({ ms: performance.now() - start, longest: probe.longest }));
      };
      requestAnimationFrame(check);
    },
    true,
  );
}

/** A long conversation ("long") of questions and Markdown replies, and a short one ("short"), which is active. */
function loadConversations(page: Page): Promise<void> {
  return page.evaluate(
    ([name, count]) => {
      const now = Date.now();
      const reply = (i: number) => {
        let text = `Here is **answer ${i}**. It explains the idea in a few sentences, with \`inline code\` and a [link](https://example.com/${i}).`;
        if (i % 10 === 0) text += "\n\n- first point\n- second point\n- third point";
        if (i % 50 === 0) text += `\n\n\`\`\`python\ndef step_${i}(x):\n    return x * ${i}\n\`\`\``;
        return text;
      };
      const messages = Array.from({ length: count }, (_, i) => ({
        id: `m${i}`,
        role: i % 2 ? "assistant" : "user",
        content: i % 2 ? reply(i) : `Question ${i}: how does this part work?`,
        timestamp: new Date(now - (count - i) * 60_000),
        isStreaming: false,
      }));
      const at = new Date(now);
      const short = [
        { id: "s0", role: "user", content: "Hello", timestamp: at, isStreaming: false },
        { id: "s1", role: "assistant", content: "Hi there.", timestamp: at, isStreaming: false },
      ];
      (window as unknown as Record<string, { setState(s: object): void }>)[name].setState({
        conversations: [
          { id: "long", title: "A long conversation", messages, createdAt: at, updatedAt: at },
          { id: "short", title: "A short one", messages: short, createdAt: at, updatedAt: at },
        ],
        activeConversationId: "short",
      });
    },
    [STORE_GLOBAL, MESSAGES] as const,
  );
}

/** Makes a conversation active; resolves to the milliseconds until it is painted, and the longest frame meanwhile. */
function open(page: Page, id: string, rows: number): Promise<{ ms: number; longest: number }> {
  return page.evaluate(
    async ([name, probe, conversation, expected]) => {
      const w = window as unknown as Record<string, unknown>;
      const state = (w[name] as { getState(): { setActiveConversation(id: string): void } }).getState();
      const start = performance.now();
      (w[probe] as Probe).longest = 0;
      state.setActiveConversation(conversation);
      for (;;) {
        await new Promise((resolve) => requestAnimationFrame(resolve));
        if (document.querySelectorAll('[data-testid="message-row"]').length === expected) break;
      }
      await new Promise((resolve) => setTimeout(resolve));
      return { ms: performance.now() - start, longest: (w[probe] as Probe).longest };
    },
    [STORE_GLOBAL, PROBE, id, rows] as const,
  );
}

const counts = (page: Page) => page.evaluate((name) => ({ ...(window as unknown as Record<string, Counter>)[name].rendersOf }), ROW_RENDERS_GLOBAL);

const reportMedian = (name: string, samples: number[]) => report(name, median(samples), "ms", `median of ${samples.length}`);

test(`conversation of ${MESSAGES} messages`, async ({ page }) => {
  await page.addInitScript(countRowRenders, { global: ROW_RENDERS_GLOBAL, testIds: ["message-row", "message-actions"] });
  await page.addInitScript(installProbe, PROBE);
  const chat = new ChatPage(page, en);
  const view = new ConversationPage(page, en);
  await chat.signIn();
  await loadConversations(page);
  await view.rows.nth(1).waitFor();

  // Showing it, from the short conversation each time.
  const opens: { ms: number; longest: number }[] = [];
  // It draws its newest messages at first, and earlier ones as the reader scrolls up to them.
  for (let i = 0; i < SAMPLES; i++) {
    opens.push(await open(page, "long", FIRST_SHOWN));
    await open(page, "short", 2);
  }
  reportMedian(`conversation of ${MESSAGES} messages shown (switch to painted frame)`, opens.map((o) => o.ms));
  reportMedian(`conversation of ${MESSAGES} messages shown, longest frame meanwhile`, opens.map((o) => o.longest));
  await open(page, "long", FIRST_SHOWN);

  // Sends: Enter in the composer until the message and its reply are painted.
  for (let i = 0; i < SAMPLES; i++) {
    await view.field.fill(`Message ${i}`);
    const before = await view.rows.count();
    await view.field.press("Enter");
    await view.rows.nth(before + 1).waitFor({ state: "attached" });
    await page.waitForFunction(([probe, n]) => (window as unknown as Record<string, Probe>)[probe].sends.length === n, [PROBE, i + 1] as const);
  }
  const sends = await page.evaluate((probe) => (window as unknown as Record<string, Probe>)[probe].sends, PROBE);
  reportMedian(`send in a conversation of ${MESSAGES} messages (Enter to painted reply)`, sends.map((s) => s.ms));
  reportMedian("send: longest frame meanwhile", sends.map((s) => s.longest));

  // Scrolling through it with the wheel, from the end towards the start.
  await view.scrollArea.hover();
  await page.evaluate((probe) => ((window as unknown as Record<string, Probe>)[probe].frames = []), PROBE);
  for (let i = 0; i < 40; i++) await page.mouse.wheel(0, -2000);
  await page.waitForFunction(() => {
    const area = document.querySelector('[data-testid="scroll-area"]')!;
    return area.scrollTop < area.scrollHeight - area.clientHeight - 20_000;
  });
  // The wheel's smooth scrolling goes on after the last turn: until it rests, earlier messages
  // keep joining, and would count among the stream's renders below.
  await page.waitForFunction(() => {
    const w = window as unknown as { __restTop?: number; __restFrames?: number };
    const top = document.querySelector('[data-testid="scroll-area"]')!.scrollTop;
    w.__restFrames = top === w.__restTop ? (w.__restFrames ?? 0) + 1 : 0;
    w.__restTop = top;
    return w.__restFrames >= 10;
  }, undefined, { polling: "raf" });
  // Less the frames of the wait for rest.
  const frames = (await page.evaluate((probe) => (window as unknown as Record<string, Probe>)[probe].frames, PROBE))!.slice(0, -10);
  const scrolling = `conversation of ${MESSAGES} messages scrolled up 80,000 px with the wheel`;
  report(`${scrolling}: frame`, median(frames), "ms", `median of ${frames.length}; the longest ${Math.max(...frames).toFixed(1)} ms`);
  report(`${scrolling}: frames over 50 ms`, frames.filter((f) => f > 50).length, "frames");
  report("messages drawn after scrolling up 80,000 px", await view.rows.count(), "rows");

  // A simulated stream of 100 ticks at the end of the conversation.
  const before = await counts(page);
  const stream = await page.evaluate(
    async ([name, ticks]) => {
      type Store = {
        getState(): { streamAIResponse(id: string, text: string): void; conversations: { id: string; messages: { content: string }[] }[] };
        subscribe(listener: () => void): () => void;
      };
      const store = (window as unknown as Record<string, Store>)[name];
      const last = () => store.getState().conversations.find((c) => c.id === "long")!.messages.at(-1)!.content;
      return new Promise<{ started: number; ticks: number }>((resolve) => {
        let seen = 0;
        let text = "";
        store.getState().streamAIResponse("long", "word ".repeat(ticks * 4));
        const started = document.querySelectorAll('[data-testid="message-row"]').length;
        const stop = store.subscribe(() => {
          if (last() === text) return;
          text = last();
          if (++seen < ticks) return;
          clearInterval(globalThis.__streamInterval);
          stop();
          // After the render of the last tick.
          requestAnimationFrame(() => setTimeout(() => resolve({ started, ticks: seen })));
        });
      });
    },
    [STORE_GLOBAL, TICKS] as const,
  );
  const after = await counts(page);
  const rows = after["message-row"] - before["message-row"];
  report(
    `message rows rendered during a ${stream.ticks}-tick stream`,
    rows,
    "renders",
    `${((rows - 2) / stream.ticks).toFixed(2)} per tick after the new row's first render and the old last reply's`,
  );
  report(
    `action rows rendered during the ${stream.ticks}-tick stream`,
    after["message-actions"] - before["message-actions"],
    "renders",
    "the streaming row's at each tick; each drawn user message's once, as its edit button follows the typing state",
  );
});
