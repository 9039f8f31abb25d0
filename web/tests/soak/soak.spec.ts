// Soak of the release program in the real host: a signed-in user sends 5,000 messages through
// the composer, moving among 50 conversations, then clears them all. Prints the resident memory
// of the program and of its web process before, at the peak and 30 s after clearing, and checks
// that every message was drawn, that the program's own memory falls back to within 20 % of where
// it started, and that the app protocol still answers pages and scripts with the bundle's bytes.
import { readFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { report } from "../bench/report";
import { test, expect } from "../e2e/webdriver/fixtures";
import { BUILD_DIR, type Host } from "../e2e/webdriver/harness";
import { conversationCount, exists, rowCount, signIn } from "../e2e/webdriver/workspace";

const CONVERSATIONS = 50;
// Messages sent in a row to one conversation before the next one is opened.
const RUN = 10;
const MESSAGES = Number(process.env.SOAK_MESSAGES ?? 5_000);
const SETTLE_MS = 30_000;
// The pages the program was built from (next build writes them beside the tests, whatever the build folder).
const OUT = fileURLToPath(new URL("../../out/", import.meta.url));

test.use({ hostOptions: { program: process.env.NAKHLORA_SOAK_APP ?? path.join(BUILD_DIR, "app-automation") } });

interface Memory {
  program: number;
  web: number;
}

/** Resident memory in KiB of a process, 0 once it has gone. */
async function rss(pid: number): Promise<number> {
  const status = await readFile(`/proc/${pid}/status`, "utf8").catch(() => "");
  return Number(/^VmRSS:\s+(\d+)/m.exec(status)?.[1] ?? 0);
}

async function memory(host: Host): Promise<Memory> {
  const web = await Promise.all(host.webProcesses().map(rss));
  return { program: await rss(host.appPid()!), web: web.reduce((a, b) => a + b, 0) };
}

// One page script sends for at most this long, so that it stays inside WebDriver's time limit.
const BATCH_MS = 10_000;

/**
 * Sends messages from the page itself, as typing and Enter would, until `total` have been sent
 * in all or BATCH_MS have passed; every `run` messages the next conversation of the sidebar is
 * opened by a click on its row. Each send waits until the message and its reply are drawn. The
 * page counts what it sent, so that a batch whose answer WebDriver lost can be followed by the
 * next one without sending anything twice. Returns the count so far.
 */
function sendFromPage(host: Host, total: number): Promise<number> {
  return host.run(
    async (total: number, conversations: number, run: number, batchMs: number) => {
      const page = window as unknown as { soakSent?: number; soakBusy?: boolean };
      const deadline = performance.now() + batchMs;
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      const field = () => document.querySelector('[data-testid="composer"] textarea') as HTMLTextAreaElement;
      const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
      page.soakBusy = true;
      try {
        for (let m = page.soakSent ?? 0; m < total && performance.now() < deadline; m = page.soakSent!) {
          if (m % run === 0) {
            // The sidebar draws more rows as it is scrolled down to them.
            const list = document.querySelector('[data-testid="conversation-list"]')!;
            const rows = () => document.querySelectorAll<HTMLElement>('[data-testid="sidebar-row"]');
            while (rows().length <= (m / run) % conversations) {
              list.scrollTop = list.scrollHeight;
              await frame();
            }
            // The row's first button opens it.
            rows()[(m / run) % conversations].querySelector("button")!.click();
            await frame();
          }
          const text = `Message ${m}: how would you plan a week in ${["Riyadh", "Cairo", "Lisbon", "Osaka"][m % 4]}?`;
          setValue.call(field(), text);
          field().dispatchEvent(new Event("input", { bubbles: true }));
          await frame();
          field().dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
          for (let waited = 0; ; waited++) {
            await frame();
            const bubbles = document.querySelectorAll('[data-testid="message-bubble"]');
            if (bubbles.length >= 2 && bubbles[bubbles.length - 2].textContent === text) break;
            if (waited > 300) throw new Error(`message ${m} was not drawn`);
          }
          page.soakSent = m + 1;
        }
      } finally {
        page.soakBusy = false;
      }
      return page.soakSent ?? 0;
    },
    total,
    CONVERSATIONS,
    RUN,
    BATCH_MS,
  );
}

/**
 * WebKitWebDriver now and then answers a long page script with "Could not parse script result"
 * although the script went on. Then the batch is waited for, and the count the page kept says
 * where the next one starts.
 */
async function sendBatch(host: Host, total: number): Promise<number> {
  try {
    return await sendFromPage(host, total);
  } catch (error) {
    if (!String(error).includes("Could not parse script result")) throw error;
    console.log("soak: WebDriver lost the answer of a batch; reading the page's count");
    await host.waitFor(() => host.run(() => !(window as unknown as { soakBusy?: boolean }).soakBusy), {
      timeoutMs: 120_000,
      message: "the batch to end",
    });
    return host.run(() => (window as unknown as { soakSent?: number }).soakSent ?? 0);
  }
}

/** Clears every conversation as a user does: settings, data tab, the button, OK in the box. */
async function clearAll(host: Host): Promise<void> {
  await host.run(() => window.dispatchEvent(new KeyboardEvent("keydown", { key: ",", ctrlKey: true, bubbles: true })));
  await host.waitFor(() => exists(host, "settings-panel"), { message: "the settings panel" });
  await host.run(() => document.querySelectorAll<HTMLElement>('[role="tab"]')[5].click());
  await host.waitFor(
    () => host.run(() => Array.from(document.querySelectorAll("button")).some((b) => b.textContent === "Clear All Conversations")),
    { message: "the data tab" },
  );
  await host.click("button", "Clear All Conversations");
  await host.waitFor(() => host.alertText(), { message: "the confirmation box" });
  await host.answerAlert("accept");
  await host.waitFor(async () => (await rowCount(host)) === 0, { message: "the clearing" });
}

function reportMemory(before: Memory, peak: Memory, after: Memory): void {
  const mib = (kib: number) => kib / 1024;
  for (const [name, key] of [["program", "program"], ["web process", "web"]] as const) {
    const change = (((after[key] - before[key]) / before[key]) * 100).toFixed(1);
    report(`soak: ${name} resident before`, mib(before[key]), "MiB");
    report(`soak: ${name} resident at the peak`, mib(peak[key]), "MiB");
    report(`soak: ${name} resident 30 s after clearing`, mib(after[key]), "MiB", `${change} % against before`);
  }
}

test("thousands of messages in 50 conversations, then cleared", async ({ host }) => {
  await signIn(host);
  const before = await memory(host);
  for (let made = 1; made <= CONVERSATIONS; made++) {
    await host.run(() => Array.from(document.querySelectorAll("button")).find((b) => b.textContent?.trim() === "New Chat")!.click());
    await host.waitFor(async () => (await conversationCount(host)) === made, { message: `conversation ${made}` });
  }

  const peak = { ...before };
  const started = Date.now();
  let shown = 0;
  for (let sent = 0; sent < MESSAGES; ) {
    sent = await sendBatch(host, MESSAGES);
    const now = await memory(host);
    peak.program = Math.max(peak.program, now.program);
    peak.web = Math.max(peak.web, now.web);
    if (sent - shown >= 500 || sent === MESSAGES) {
      shown = sent;
      console.log(`soak: ${sent} of ${MESSAGES} sent; program ${(now.program / 1024).toFixed(0)} MiB, web process ${(now.web / 1024).toFixed(0)} MiB`);
    }
  }
  report("soak: messages sent", MESSAGES, "messages", `${CONVERSATIONS} conversations, ${((Date.now() - started) / 1000).toFixed(0)} s`);
  expect(await conversationCount(host)).toBe(CONVERSATIONS);

  await clearAll(host);
  await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
  const after = await memory(host);
  reportMemory(before, peak, after);

  // Pages and the scripts the page runs, fetched afresh through the app protocol, are exact;
  // an address that names no file answers the chat page.
  const scripts = await host.run(() => Array.from(document.scripts, (s) => s.src).filter(Boolean).map((s) => new URL(s).pathname.slice(1)));
  expect(scripts.length).toBeGreaterThan(0);
  const expected: [string, string][] = [
    ...["index.html", "auth.html", "pricing.html", "404.html", ...scripts].map((file) => [file, file] as [string, string]),
    ["no-such-page", "index.html"],
  ];
  for (const [address, file] of expected) {
    const [status, text] = await host.run(async (name: string) => {
      const response = await fetch(`/${name}`, { cache: "no-store" });
      return [response.status, await response.text()] as [number, string];
    }, address);
    expect(status, address).toBe(200);
    expect(text === (await readFile(path.join(OUT, file), "utf8")), `${address} answered with ${file}`).toBe(true);
  }
  expect(after.program).toBeLessThanOrEqual(before.program * 1.2);
});
