// The real host when its web process dies: once the page has loaded, the app page loads afresh
// in the same window; when it dies again before that reload is done, the program ends as a
// failed start does.
//
// WebKitWebDriver ends its session when the page crashes, so what follows the crash is seen on
// the X screen and driven with the real pointer.
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { copyFile } from "node:fs/promises";
import { test, expect } from "./fixtures";
import type { Host } from "./harness";

const RELOAD_LINE = /^the web view's process ended; loading the app page afresh$/gm;

function kill(pids: Iterable<number>): void {
  for (const pid of pids) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // already gone
    }
  }
}

function threads(pid: number): number {
  try {
    return Number(/^Threads:\s+(\d+)$/m.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? 0);
  } catch {
    return 0;
  }
}

/** Pixels that differ between two screenshots beyond a little noise (ImageMagick). */
function differingPixels(a: string, b: string): number {
  const result = spawnSync("compare", ["-metric", "AE", "-fuzz", "3%", a, b, "null:"], { encoding: "utf8" });
  return Number.parseFloat(result.stderr);
}

// The same picture, give or take a blinking text cursor.
const alike = (a: string, b: string) => differingPixels(a, b) < 500;

const colours = (file: string) => Number(spawnSync("identify", ["-format", "%k", file], { encoding: "utf8" }).stdout);

/**
 * Whether the page's entrance motion is over: no element's transform or opacity changes over ten
 * of the page's own frames. The screen alone cannot tell, since a starved web process may draw
 * nothing for a second in the middle of a motion, which then goes on.
 */
const pageAtRest = (host: Host) =>
  host.run(async () => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const look = () =>
      Array.from(document.querySelectorAll("*"), (element) => {
        const style = getComputedStyle(element);
        return `${style.transform} ${style.opacity}`;
      }).join("|");
    await frame();
    const before = look();
    for (let i = 0; i < 10; i++) await frame();
    return look() === before;
  });

/**
 * A screenshot of the whole screen once the page is at rest and has painted (more than a plain
 * background), and nothing on the screen has changed for a second.
 */
async function settledScreen(host: Host, file: string): Promise<void> {
  await host.waitFor(() => pageAtRest(host), { message: "the page's motion to end" });
  await host.waitFor(
    async () => {
      await host.screenshotScreen(file);
      return colours(file) > 256;
    },
    { message: "the page to paint" },
  );
  const latest = `${file}.latest.png`;
  let since = Date.now();
  await host.waitFor(
    async () => {
      await host.screenshotScreen(latest);
      if (!alike(latest, file)) {
        await copyFile(latest, file);
        since = Date.now();
      }
      return Date.now() - since >= 1000;
    },
    { intervalMs: 200, message: "the screen to settle" },
  );
}

const signInPage = (host: Host) =>
  host.run(() => location.pathname === "/auth" && document.querySelector('[data-testid="titlebar-maximize"]') !== null);

// The middle of a title bar button, measured from the window's right edge.
async function buttonFromRight(host: Host, testId: string): Promise<{ right: number; y: number }> {
  return host.run((id: string) => {
    const rect = document.querySelector(`[data-testid="${id}"]`)!.getBoundingClientRect();
    return { right: innerWidth - (rect.left + rect.width / 2), y: rect.top + rect.height / 2 };
  }, testId);
}

test("a web process killed after the page loaded: the sign-in page paints again in the same window, whose title bar still works", async ({
  host,
}) => {
  await host.waitFor(() => signInPage(host), { message: "the sign-in page" });
  const maximize = await buttonFromRight(host, "titlebar-maximize");
  const close = await buttonFromRight(host, "titlebar-close");
  const window = host.xdotool("search", "--onlyvisible", "--name", "^Nakhlora AI$").trim();
  const app = host.appPid();
  const signIn = test.info().outputPath("sign-in.png");
  await settledScreen(host, signIn);

  // A mark that only the document before the crash carries: the sign-in page as it was shows a
  // new document.
  await host.run(() => {
    const mark = document.createElement("div");
    mark.style.cssText = "position:fixed;inset:200px;background:#f00;z-index:2147483647";
    document.body.append(mark);
  });
  const marked = test.info().outputPath("marked.png");
  await host.waitFor(
    async () => {
      await host.screenshotScreen(marked);
      return differingPixels(marked, signIn) > 100_000;
    },
    { message: "the mark to show" },
  );

  const killed = host.webProcesses();
  expect(killed.length).toBeGreaterThan(0);
  kill(killed);

  const after = test.info().outputPath("after-crash.png");
  await host.waitFor(
    async () => {
      await host.screenshotScreen(after);
      return alike(after, signIn);
    },
    { timeoutMs: 30_000, message: "the sign-in page to paint again" },
  );
  expect(host.xdotool("search", "--onlyvisible", "--name", "^Nakhlora AI$").trim()).toBe(window);
  expect(host.appPid()).toBe(app);
  expect(host.webProcesses().filter((pid) => !killed.includes(pid))).not.toEqual([]);
  expect((await host.log()).match(RELOAD_LINE)).toHaveLength(1);

  // The title bar, pressed with the real pointer: maximise, then close.
  const press = async ({ right, y }: { right: number; y: number }) => {
    const geometry = await host.windowGeometry();
    const x = Math.round(geometry.x + geometry.width - right);
    host.xdotool("mousemove", String(x), String(Math.round(geometry.y + y)), "click", "1");
    // Away before a tooltip opens: tooltip windows carry the program's name too.
    host.xdotool("mousemove", String(x), String(Math.round(geometry.y + y + 300)));
  };
  await press(maximize);
  await host.waitFor(async () => (await host.windowGeometry()).width === 1600, { message: "the window to be maximised" });
  expect(await host.windowGeometry()).toEqual({ x: 0, y: 0, width: 1600, height: 1000 });
  await press(close);
  expect(await host.waitForExit()).toBe(0);
});

test("a web process that dies again before the reload has finished ends the program with status 101", async ({ host }) => {
  await host.waitFor(() => signInPage(host), { message: "the sign-in page" });
  const killed = new Set(host.webProcesses());
  kill(killed);
  // Each web process that starts now is killed once it is under way. (Killed before it has
  // reported to the program that launched it, it takes WebKit's launcher down with it.)
  await host.waitFor(
    async () => {
      const started = host.webProcesses().filter((pid) => !killed.has(pid) && threads(pid) >= 5);
      started.forEach((pid) => killed.add(pid));
      kill(started);
      return (await host.exitStatus()) !== null;
    },
    { intervalMs: 5, timeoutMs: 30_000, message: "the program to end" },
  );
  expect(await host.exitStatus()).toBe(101);
  const log = await host.log();
  expect(log.match(RELOAD_LINE)).toHaveLength(1);
  expect(log).toMatch(/^error while running application: the web view's process ended again before the app page was reloaded$/m);
});
