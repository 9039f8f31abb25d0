// Signing in with a long saved history, in the real program: from the sign-in button to the
// sidebar painted with an empty history and with 10,000 conversations of 200,000 messages
// (filled by history_bench), in connected mode so that the history is listed; then the longest
// frame of the second after, while the rest of the list comes in. Each round starts the program
// again and signs in through the form; the two homes take turns, so that whatever else the
// machine does falls on both alike.
import { spawnSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync } from "node:fs";
import path from "node:path";
import { median, report } from "../report";
import { BUILD_DIR, startHost, type Host } from "../../e2e/webdriver/harness";
import { connectModel, test } from "../../e2e/webdriver/modelServer";
import { conversationCount, exists } from "../../e2e/webdriver/workspace";
import { FIRST_LISTED } from "../../../lib/history/loading";

const ROUNDS = 9;
// history_bench fills this folder once (make bench runs it first) and reuses the file after.
const BENCH_FOLDER = path.join(BUILD_DIR, "history-bench");
const BENCH_FILE = path.join(BENCH_FOLDER, "history.sqlite3");

function benchHistory(): string {
  if (!existsSync(BENCH_FILE)) {
    mkdirSync(BENCH_FOLDER, { recursive: true });
    const filled = spawnSync(path.join(BUILD_DIR, "host", "history_bench"), [BENCH_FOLDER], { stdio: "inherit" });
    if (filled.status !== 0) throw new Error("history_bench could not fill the history (make bench-tools builds it)");
  }
  return BENCH_FILE;
}

interface Timing {
  /** The sign-in button pressed, until the frame after the sidebar shows what it lists. */
  fromSubmit: number;
  /** The workspace in the document, until that frame. */
  fromWorkspace: number;
  /** The longest frame in the second after it, while the rest of the list comes in. */
  longestAfter: number;
  rows: number;
}

/**
 * Signs in through the form and times it in the page: each frame looks for the workspace and
 * then for what the sidebar shows once the history is in (its first row, or its empty state
 * when `rows` is false); the frame after that one has drawn it.
 */
function timeSignIn(host: Host, rows: boolean): Promise<Timing> {
  return host.run(async (rows: boolean) => {
    const frame = () => new Promise<number>((resolve) => requestAnimationFrame(resolve));
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    for (const [id, value] of [
      ["auth-email", "sara@example.com"],
      ["auth-password", "secret"],
    ]) {
      const input = document.querySelector(`[data-testid="${id}"]`) as HTMLInputElement;
      setValue.call(input, value);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    }
    await frame();
    const target = rows ? '[data-testid="sidebar-row"]' : '[data-testid="sidebar-empty"]';
    const started = performance.now();
    (document.querySelector('[data-testid="auth-submit"]') as HTMLButtonElement).click();
    let workspace = -1;
    const deadline = started + 60_000;
    for (;;) {
      await frame();
      const now = performance.now();
      if (workspace < 0 && document.querySelector('[data-testid="chat-workspace"]')) workspace = now;
      if (workspace >= 0 && document.querySelector(target)) break;
      if (now > deadline) throw new Error(`no ${target} a minute after signing in`);
    }
    await frame();
    const painted = performance.now();
    let longestAfter = 0;
    for (let last = painted; last - painted < 1000; ) {
      const now = (await frame(), performance.now());
      longestAfter = Math.max(longestAfter, now - last);
      last = now;
    }
    return {
      fromSubmit: painted - started,
      fromWorkspace: painted - workspace,
      longestAfter,
      rows: document.querySelectorAll('[data-testid="sidebar-row"]').length,
    };
  }, rows);
}

const spread = (samples: number[]) => `median of ${samples.length}, ${Math.min(...samples).toFixed(0)} to ${Math.max(...samples).toFixed(0)}`;

test("signing in with 10,000 saved conversations against an empty history", async ({ host: empty, server }) => {
  const file = benchHistory();
  const big = await startHost({
    setup: (dir) => {
      mkdirSync(path.join(dir, "data", "nakhlora-ai"), { recursive: true, mode: 0o700 });
      copyFileSync(file, path.join(dir, "data", "nakhlora-ai", "history.sqlite3"));
    },
  });
  try {
    const homes = [
      { name: "empty", host: empty, rows: false, samples: [] as Timing[] },
      { name: "10,000 conversations", host: big, rows: true, samples: [] as Timing[] },
    ];
    for (const home of homes) await connectModel(home.host, server);
    // The first round of each warms what a later start finds ready (the file's pages, the
    // empty home's new file) and is not counted.
    for (let round = 0; round <= ROUNDS; round++) {
      for (const home of homes) {
        await home.host.restart();
        await home.host.waitFor(() => exists(home.host, "auth-submit"), { message: "the sign-in form" });
        const timing = await timeSignIn(home.host, home.rows);
        if (round > 0) home.samples.push(timing);
      }
    }
    const [e, b] = homes.map((h) => h.samples);
    const fromSubmit = (s: Timing[]) => s.map((t) => t.fromSubmit);
    const fromWorkspace = (s: Timing[]) => s.map((t) => t.fromWorkspace);
    report("sign-in to sidebar painted, empty history", median(fromSubmit(e)), "ms", spread(fromSubmit(e)));
    report("sign-in to sidebar painted, 10,000 conversations", median(fromSubmit(b)), "ms", spread(fromSubmit(b)));
    report("sign-in to sidebar painted, added by the history", median(fromSubmit(b)) - median(fromSubmit(e)), "ms", "goal: at most 50");
    report("workspace shown to sidebar painted, empty history", median(fromWorkspace(e)), "ms", spread(fromWorkspace(e)));
    report("workspace shown to sidebar painted, 10,000 conversations", median(fromWorkspace(b)), "ms", spread(fromWorkspace(b)));
    const longest = (s: Timing[]) => s.map((t) => t.longestAfter);
    report("longest frame in the second after, empty history", median(longest(e)), "ms", spread(longest(e)));
    report("longest frame in the second after, 10,000 conversations", median(longest(b)), "ms", spread(longest(b)));
    report("sidebar rows in the document, 10,000 conversations", b[0].rows, "rows");
    await big.waitFor(async () => (await conversationCount(big)) === 10_000, { message: "the whole list in the workspace" });
    // What crosses the bridge: the first page, and the rest after its last conversation.
    const first = (await big.call("history.list", { limit: FIRST_LISTED })) as { ok: { conversations: { id: string; updatedAt: number }[] } };
    const last = first.ok.conversations.at(-1)!;
    const rest = await big.call("history.list", { after: { updatedAt: last.updatedAt, id: last.id } }, { timeoutMs: 30_000 });
    report("the list's first page across the bridge", JSON.stringify(first).length / 1024, "KiB", `${FIRST_LISTED} conversations`);
    report("the rest of the list across the bridge", JSON.stringify(rest).length / 1024, "KiB");
  } finally {
    await big.close();
  }
});
