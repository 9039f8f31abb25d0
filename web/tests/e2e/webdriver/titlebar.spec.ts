// The custom title bar in the real host: its size, and its buttons and drag area acting on the
// real window, pressed with the real pointer (xdotool) on the host's private display.
import { spawn } from "node:child_process";
import path from "node:path";
import { test, expect } from "./fixtures";
import { BUILD_DIR, type Geometry, type Host } from "./harness";

type Part = "titlebar" | "titlebar-title" | "titlebar-minimize" | "titlebar-maximize" | "titlebar-close";

/** The element's box in page coordinates, once it is on the page. */
async function box(host: Host, part: Part): Promise<{ x: number; y: number; width: number; height: number }> {
  return host.waitFor(
    () =>
      host.run((testId: string) => {
        const element = document.querySelector(`[data-testid="${testId}"]`);
        if (!element) return null;
        const { x, y, width, height } = element.getBoundingClientRect();
        return { x, y, width, height };
      }, part),
    { message: `${part} to show` },
  ) as Promise<{ x: number; y: number; width: number; height: number }>;
}

/** Clicks the middle of a part of the bar with the real pointer; `count` 2 is a double click. */
async function click(host: Host, part: Part, count = 1): Promise<void> {
  // The page lays itself out anew some time after the window changed size.
  await host.waitFor(
    async () => (await host.windowGeometry()).width === (await host.run(() => innerWidth)),
    { message: "the page to take the window's width" },
  );
  const { x, y, width, height } = await box(host, part);
  const point = await host.pagePointToScreen(x + width / 2, y + height / 2);
  host.xdotool("mousemove", String(point.x), String(point.y));
  host.xdotool("click", "--repeat", String(count), "--delay", "80", "1");
  // Away again before a tooltip opens: tooltip windows carry the program's name too, and
  // the harness finds the main window by its name.
  host.xdotool("mousemove", String(point.x), String(point.y + 300));
}

/** The window's geometry once it passes `check`. */
async function windowWhen(host: Host, check: (geometry: Geometry) => boolean, message: string): Promise<Geometry> {
  let last: Geometry | undefined;
  await host.waitFor(async () => check((last = await host.windowGeometry())), { message });
  return last!;
}

const maximizeTooltip = (host: Host) =>
  host.run(() => document.querySelector('[data-testid="titlebar-maximize"]')?.getAttribute("title") ?? null);

test("the bar is 28, 32 and 36 px high at the three font sizes, its title always 10 px", async ({ host }) => {
  await box(host, "titlebar");
  const sizes = await host.run(() =>
    ["14px", "16px", "18px"].map((size) => {
      document.documentElement.style.fontSize = size;
      const bar = document.querySelector('[data-testid="titlebar"]')!;
      const title = document.querySelector('[data-testid="titlebar-title"]')!;
      return [bar.getBoundingClientRect().height, getComputedStyle(title).fontSize];
    }),
  );
  expect(sizes).toEqual([
    [28, "10px"],
    [32, "10px"],
    [36, "10px"],
  ]);
});

test("minimise minimises the window", async ({ host }) => {
  await click(host, "titlebar-minimize");
  await host.waitFor(async () => ((await host.call("window.isMinimized", { label: "main" })) as { ok: boolean }).ok, {
    message: "the window to be minimised",
  });
});

test("maximise fills the screen and turns into restore by itself; restore brings the window back", async ({ host }) => {
  const before = await host.windowGeometry();
  await box(host, "titlebar-maximize");
  // What happens in the page, with times from the start: for the report and for failures.
  await host.run(() => {
    const start = performance.now();
    const button = document.querySelector('[data-testid="titlebar-maximize"]')!;
    const log: [string, number][] = ((window as unknown as { barLog: [string, number][] }).barLog = []);
    const note = (what: string) => log.push([what, Math.round(performance.now() - start)]);
    button.addEventListener("click", () => note("click"), true);
    window.addEventListener("resize", () => note(`resize ${innerWidth}`));
    new MutationObserver(() => note(button.getAttribute("title")!)).observe(button, { attributeFilter: ["title"] });
  });
  const pageLog = () => host.run(() => (window as unknown as { barLog: [string, number][] }).barLog);
  const waitForTooltip = async (title: string) =>
    host.waitFor(async () => (await maximizeTooltip(host)) === title, {
      message: `the ${title} tooltip (page: ${JSON.stringify(await pageLog())})`,
    });
  await click(host, "titlebar-maximize");
  await waitForTooltip("Restore");
  // Reported, not asserted: the bar asks again 100 ms after the toggle and on every resize,
  // but this window manager may take longer than that to maximise, and a loaded machine more.
  const log = await pageLog();
  const at = (what: string) => log.find(([entry]) => entry === what)![1];
  test.info().annotations.push({ type: "press to Restore", description: `${at("Restore") - at("click")} ms` });
  const icon = await host.run(() => {
    const svg = document.querySelector('[data-testid="titlebar-maximize"] svg')!;
    return [svg.getAttribute("class"), getComputedStyle(svg).rotate];
  });
  expect(icon).toEqual([expect.stringContaining("lucide-copy"), "180deg"]);
  const maximized = await windowWhen(host, (geometry) => geometry.width === 1600, "the window to fill the screen");
  expect(maximized).toEqual({ x: 0, y: 0, width: 1600, height: 1000 });

  await click(host, "titlebar-maximize");
  await waitForTooltip("Maximize");
  expect(await windowWhen(host, (geometry) => geometry.width === before.width, "the window to be restored")).toEqual(before);
});

test("a double click on the bar maximises once; a double click on a button is no double click of the bar", async ({
  host,
}) => {
  await click(host, "titlebar-title", 2);
  await host.waitFor(async () => (await maximizeTooltip(host)) === "Restore", { message: "the Restore tooltip" });
  expect((await host.windowGeometry()).width).toBe(1600);
  // Still maximised a moment later: the double click toggled exactly once.
  await new Promise((resolve) => setTimeout(resolve, 500));
  expect(await host.call("window.isMaximized", { label: "main" })).toEqual({ ok: true });

  await click(host, "titlebar-minimize", 2);
  await host.waitFor(async () => ((await host.call("window.isMinimized", { label: "main" })) as { ok: boolean }).ok, {
    message: "the window to be minimised",
  });
  await new Promise((resolve) => setTimeout(resolve, 500));
  expect(await host.call("window.isMaximized", { label: "main" })).toEqual({ ok: true });
});

test("a drag on the bar moves the window", async ({ host }) => {
  const before = await host.windowGeometry();
  const bar = await box(host, "titlebar");
  const start = await host.pagePointToScreen(bar.width / 2, bar.height / 2);
  await host.pressAt(start.x, start.y, { moveBy: { x: -120, y: 70 } });
  const after = await windowWhen(host, (geometry) => geometry.x !== before.x, "the window to move");
  expect(after.x - before.x).toBeCloseTo(-120, -1);
  expect(after.y - before.y).toBeCloseTo(70, -1);
  expect([after.width, after.height]).toEqual([before.width, before.height]);
});

test("close closes the window and ends the program with status 0", async ({ host }) => {
  await click(host, "titlebar-close");
  await host.waitFor(async () => (await host.windowCount()) === 0, { message: "the window to close" });
  // One instance runs at a time: a start before the first has ended would only ask it to come forward.
  await host.waitFor(() => host.appPid() === null, { message: "the program to end" });

  // The exit status of the program the driver started is not visible here, so the released
  // program runs once more as our own child on the same display and is closed the same way.
  const app = spawn(path.join(BUILD_DIR, "app"), [], { env: host.env, stdio: "ignore" });
  const exited = new Promise<number | null>((resolve) => app.once("exit", (code) => resolve(code)));
  try {
    const id = await host.waitFor(() => host.xdotool("search", "--onlyvisible", "--pid", String(app.pid)).trim().split("\n")[0], {
      message: "the program's window",
    });
    const geometry = Object.fromEntries(
      host.xdotool("getwindowgeometry", "--shell", id).trim().split("\n").map((line) => line.split("=")),
    ) as Record<string, string>;
    // The close button is the bar's last 44 px at the top right (the bar is 32 px high).
    const x = Number(geometry.X) + Number(geometry.WIDTH) - 22;
    const y = Number(geometry.Y) + 16;
    const status = await host.waitFor(
      async () => {
        // Until the page has drawn its title bar, the press lands on the page and does nothing.
        host.xdotool("mousemove", String(x), String(y), "click", "1");
        return Promise.race([exited.then((code) => ({ code })), new Promise<null>((r) => setTimeout(() => r(null), 500))]);
      },
      { timeoutMs: 20_000, message: "the program to end" },
    );
    expect(status).toEqual({ code: 0 });
  } finally {
    app.kill("SIGKILL");
  }
});
