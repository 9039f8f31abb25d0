// The sidebar with 1,000 conversations, all of them drawn (scrolled through once): what one search
// keystroke, one rename and one new message cost, and how many rows render again for each.
//
// The time of a change runs from the key press (or the store action) until the page has
// handled it, React has rendered and committed, and the browser has worked out styles and
// layout: what the change adds to its frame. The wait for the frame and the drawing, done in
// software on a shared machine, would only add noise that does not depend on the sidebar.
import type { Page } from "@playwright/test";
import { en } from "../../i18n/translations";
import { test } from "../e2e/fixtures";
import { ChatPage } from "../e2e/pages/ChatPage";
import { countRowRenders, ROW_RENDERS_GLOBAL } from "../e2e/support/rowRenders";
import { STORE_GLOBAL } from "../e2e/support/storeHook";
import { median, report } from "./report";

const CONVERSATIONS = 1000;
const SAMPLES = 25;

type Kind = "search" | "rename";

interface Probe {
  /** Times of handled presses in the search field and of Enter in the rename field. */
  samples: Record<Kind, number[]>;
  /** When the last key was pressed, and the longest frame since. */
  pressedAt: number;
  longestFrame: number;
}

interface RowCounter {
  renders: number;
  lastCommitAt: number;
  pause(): void;
  resume(): void;
}

const PROBE = "__benchProbe";

/** Serialised into the page: times key presses and the frames that follow each. */
function installProbe(name: string): void {
  const probe: Probe = { samples: { search: [], rename: [] }, pressedAt: 0, longestFrame: 0 };
  (window as unknown as Record<string, Probe>)[name] = probe;
  // Frames are timed all along; a press starts a new record of the longest one.
  let previousFrame = 0;
  const frame = (now: number) => {
    if (previousFrame) probe.longestFrame = Math.max(probe.longestFrame, now - previousFrame);
    previousFrame = now;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  addEventListener(
    "keydown",
    () => {
      probe.pressedAt = performance.now();
      probe.longestFrame = 0;
    },
    true,
  );
  const handled = (kind: Kind) => {
    // Reading a layout value makes the browser work out styles and layout now.
    void document.documentElement.offsetHeight;
    probe.samples[kind].push(performance.now() - probe.pressedAt);
  };
  const is = (target: EventTarget | null, testId: string) => target instanceof HTMLElement && target.dataset.testid === testId;
  // On the window in the bubbling phase: after React's listeners (on the document) and
  // after React has committed what they changed.
  addEventListener("input", (event) => is(event.target, "sidebar-search") && handled("search"));
  addEventListener("keydown", (event) => event.key === "Enter" && is(event.target, "rename-field") && handled("rename"));
}

/** 1,000 conversations of four messages each, one every 90 minutes back from now. */
function loadConversations(page: Page): Promise<void> {
  return page.evaluate(
    ([name, count]) => {
      const topics = ["travel plans", "a budget", "TypeScript generics", "a recipe", "the garden", "a cover letter"];
      const now = Date.now();
      const conversations = Array.from({ length: count }, (_, i) => {
        const at = new Date(now - i * 90 * 60_000);
        const messages = Array.from({ length: 4 }, (_, m) => ({
          id: `m${i}-${m}`,
          role: m % 2 ? "assistant" : "user",
          content: `Message ${m} about ${topics[i % topics.length]}`,
          timestamp: at,
          isStreaming: false,
        }));
        return { id: `c${i}`, title: `Conversation ${i} about ${topics[i % topics.length]}`, messages, createdAt: at, updatedAt: at };
      });
      (window as unknown as Record<string, { setState(s: object): void }>)[name].setState({ conversations, activeConversationId: "c0" });
    },
    [STORE_GLOBAL, CONVERSATIONS] as const,
  );
}

/**
 * The list draws the rows in view and more as it is scrolled down: scrolled to its end until
 * every row is drawn, as after a reader went through all of them, then back to the top.
 */
function drawAllRows(page: Page): Promise<void> {
  return page.getByTestId("conversation-list").evaluate(async (list, count) => {
    while (list.querySelectorAll('[data-testid="sidebar-row"]').length < count) {
      list.scrollTop = list.scrollHeight;
      await new Promise((resolve) => requestAnimationFrame(resolve));
    }
    list.scrollTop = 0;
  }, CONVERSATIONS);
}

class Bench {
  constructor(private readonly page: Page) {}

  private counter<R>(use: (counter: RowCounter) => R): Promise<R> {
    return this.page.evaluate(
      ([name, source]) => new Function("counter", `return (${source})(counter)`)((window as unknown as Record<string, unknown>)[name]),
      [ROW_RENDERS_GLOBAL, use.toString()] as const,
    ) as Promise<R>;
  }

  /** Waits for `count` samples of a kind and takes every sample there is. */
  async samples(kind: Kind, count: number): Promise<number[]> {
    await this.page.waitForFunction(([name, k, n]) => (window as unknown as Record<string, Probe>)[name].samples[k].length >= n, [PROBE, kind, count] as const);
    return this.page.evaluate(([name, k]) => (window as unknown as Record<string, Probe>)[name].samples[k].splice(0), [PROBE, kind] as const);
  }

  /** Average rows rendered per run of `step`. The counting is off otherwise: it takes time. */
  async rendersPer(runs: number, step: () => Promise<unknown>): Promise<number> {
    await this.counter((c) => c.resume());
    const before = await this.counter((c) => c.renders);
    for (let i = 0; i < runs; i++) await step();
    const renders = (await this.counter((c) => c.renders)) - before;
    await this.counter((c) => c.pause());
    return renders / runs;
  }

  /** After a search keystroke: when React committed the new list, and the longest frame meanwhile. */
  async listed(rows: number): Promise<{ committed: number; longestFrame: number }> {
    // Settled: the rows are there and React has committed nothing for a while.
    await this.page.waitForFunction(
      ([n, counter]) =>
        document.querySelectorAll('[data-testid="sidebar-row"]').length === n &&
        performance.now() - (window as unknown as Record<string, RowCounter>)[counter].lastCommitAt > 200,
      [rows, ROW_RENDERS_GLOBAL] as const,
    );
    return this.page.evaluate(([probe, counter]) => {
      const { pressedAt, longestFrame } = (window as unknown as Record<string, Probe>)[probe];
      return { committed: (window as unknown as Record<string, RowCounter>)[counter].lastCommitAt - pressedAt, longestFrame };
    }, [PROBE, ROW_RENDERS_GLOBAL] as const);
  }
}

const reportMedian = (name: string, samples: number[]) => report(name, median(samples), "ms", `median of ${samples.length}`);

test(`sidebar with ${CONVERSATIONS} conversations`, async ({ page }) => {
  await page.addInitScript(countRowRenders, ROW_RENDERS_GLOBAL);
  await page.addInitScript(installProbe, PROBE);
  const bench = new Bench(page);
  const chat = new ChatPage(page, en);
  await chat.signIn();
  await loadConversations(page);
  await drawAllRows(page);
  await chat.rows.nth(CONVERSATIONS - 1).waitFor({ state: "attached" });
  await bench.rendersPer(0, async () => {});

  // Keystrokes that keep every row: "c" (every title has one) and its deletion.
  await chat.search.focus();
  const keepAll = async () => {
    await page.keyboard.press("c");
    await page.keyboard.press("Backspace");
  };
  for (let i = 0; i < SAMPLES; i++) await keepAll();
  reportMedian("sidebar search keystroke keeping 1000 rows", await bench.samples("search", 2 * SAMPLES));
  report("sidebar rows rendered per such keystroke", (await bench.rendersPer(5, keepAll)) / 2, "rows");
  await bench.samples("search", 0);

  // A keystroke that narrows the list, and the one that widens it again. The field shows
  // the key at once and the list follows in the background.
  const matching = await page.evaluate(
    (name) =>
      (window as unknown as Record<string, { getState(): { conversations: { title: string }[] } }>)[name]
        .getState()
        .conversations.filter((c) => c.title.includes("7")).length,
    STORE_GLOBAL,
  );
  const narrowing = { presses: [] as number[], lists: [] as { committed: number; longestFrame: number }[] };
  const widening = { presses: [] as number[], lists: [] as { committed: number; longestFrame: number }[] };
  for (let i = 0; i < SAMPLES; i++) {
    for (const [key, rows, into] of [["7", matching, narrowing], ["Backspace", CONVERSATIONS, widening]] as const) {
      await page.keyboard.press(key);
      into.presses.push(...(await bench.samples("search", 1)));
      into.lists.push(await bench.listed(rows));
    }
  }
  for (const [name, { presses, lists }] of [
    [`narrowing 1000 rows to ${matching}`, narrowing],
    [`widening ${matching} rows to 1000`, widening],
  ] as const) {
    reportMedian(`sidebar search keystroke ${name}`, presses);
    reportMedian(`sidebar search keystroke ${name}, list committed`, lists.map((l) => l.committed));
    reportMedian(`sidebar search keystroke ${name}, longest frame meanwhile`, lists.map((l) => l.longestFrame));
  }

  // Renames through the rename field, on rows spread over the list (most move to Today).
  let renamed = 0;
  const renameOne = async () => {
    const row = chat.rows.nth((renamed * 37) % CONVERSATIONS);
    await row.hover();
    await row.getByTitle(en.rename).click();
    await chat.renameField.fill(`Renamed ${renamed++}`);
    await chat.renameField.press("Enter");
    await chat.renameField.waitFor({ state: "detached" });
  };
  const renames: number[] = [];
  for (let i = 0; i < SAMPLES; i++) {
    await renameOne();
    renames.push(...(await bench.samples("rename", 1)));
  }
  reportMedian("sidebar rename (Enter)", renames);
  report("sidebar rows rendered per rename (open, type, Enter)", await bench.rendersPer(5, renameOne), "rows");

  // A message added to one of the conversations of the last 24 hours (they stay under Today).
  let added = 0;
  const addMessage = () =>
    page.evaluate(
      async ([name, id]) => {
        const store = (window as unknown as Record<string, { getState(): { addMessage(id: string, role: string, text: string): void } }>)[name];
        const start = performance.now();
        store.getState().addMessage(id, "assistant", "One more reply");
        // React renders in a microtask queued by the change; this one runs after it.
        await Promise.resolve();
        void document.documentElement.offsetHeight;
        return performance.now() - start;
      },
      [STORE_GLOBAL, `c${added++ % 10}`] as const,
    );
  const messages: number[] = [];
  for (let i = 0; i < SAMPLES; i++) messages.push(await addMessage());
  reportMedian("sidebar message added to one conversation", messages);
  report("sidebar rows rendered per added message", await bench.rendersPer(5, addMessage), "rows");
});
