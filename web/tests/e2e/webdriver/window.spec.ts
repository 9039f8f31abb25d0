// Window operations of the real host, seen on the X screen: maximise and restore through the
// bridge, the refusal of commands outside the allow-list, and the drag-region handler.
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test, expect } from "./fixtures";
import type { Host } from "./harness";

const isMaximized = async (host: Host) => ((await host.call("window.isMaximized", { label: "main" })) as { ok: boolean }).ok;

// Stays the same for a while: what a refused or ignored request must leave alone. The window
// manager answers within milliseconds, so half a second is plenty.
async function expectSteady<T>(read: () => Promise<T>, value: T): Promise<void> {
  for (let i = 0; i < 5; i++) {
    expect((await read()) as unknown).toEqual(value);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

test("toggleMaximize maximises and restores the window; isMaximized follows", async ({ host }) => {
  expect(await isMaximized(host)).toBe(false);
  const restored = await host.windowGeometry();
  expect(restored).toEqual({ x: 160, y: 100, width: 1280, height: 800 });

  expect(await host.call("window.toggleMaximize", { label: "main" })).toEqual({ ok: null });
  await host.waitFor(() => isMaximized(host), { message: "the window to be maximised" });
  expect(await host.windowGeometry()).toEqual({ x: 0, y: 0, width: 1600, height: 1000 });

  expect(await host.call("window.toggleMaximize", { label: "main" })).toEqual({ ok: null });
  await host.waitFor(async () => !(await isMaximized(host)), { message: "the window to be restored" });
  await host.waitFor(async () => (await host.windowGeometry()).width === 1280, { message: "the restored size" });
  expect(await host.windowGeometry()).toEqual(restored);
});

test("window.maximize is refused by name and leaves the window as it is", async ({ host }) => {
  const before = await host.windowGeometry();
  expect(await host.call("window.maximize", { label: "main" })).toEqual({
    error: "Command window.maximize not allowed by ACL",
  });
  await expectSteady(() => host.windowGeometry(), before);
  expect(await isMaximized(host)).toBe(false);
});

// A box on the page at a known place, marked (or not) as a drag region, with an unmarked child
// in its right half; `presses` counts what a page's own document press listener sees.
async function placeRegion(
  host: Host,
  marker: string | null,
  left = 300,
): Promise<{ box: { x: number; y: number }; child: { x: number; y: number } }> {
  const points = await host.run((value: string | null, left: number) => {
    document.getElementById("drag-fixture")?.remove();
    const box = document.createElement("div");
    box.id = "drag-fixture";
    box.style.cssText = `position:fixed;left:${left}px;top:300px;width:400px;height:60px;z-index:2147483647;background:#c33`;
    if (value !== null) box.setAttribute("data-drag-region", value);
    const child = document.createElement("span");
    child.style.cssText = "position:absolute;left:200px;top:0;width:200px;height:60px;background:#3c3";
    box.append(child);
    document.documentElement.append(box);
    const w = window as unknown as { presses: number };
    w.presses = 0;
    document.addEventListener("mousedown", () => w.presses++);
    return { box: { x: left + 100, y: 330 }, child: { x: left + 300, y: 330 } };
  }, marker, left);
  return {
    box: await host.pagePointToScreen(points.box.x, points.box.y),
    child: await host.pagePointToScreen(points.child.x, points.child.y),
  };
}

const presses = (host: Host) => host.run(() => (window as unknown as { presses: number }).presses);

const dragCases: { name: string; marker: string | null; target: "box" | "child"; moves: boolean }[] = [
  { name: 'an element marked "true"', marker: "true", target: "box", moves: true },
  { name: "an element marked with an empty value", marker: "", target: "box", moves: true },
  { name: 'an element marked "false"', marker: "false", target: "box", moves: false },
  { name: "an unmarked child of a marked element", marker: "true", target: "child", moves: false },
  { name: "an unmarked element", marker: null, target: "box", moves: false },
];

for (const { name, marker, target, moves } of dragCases) {
  test(`a press and move on ${name} ${moves ? "moves" : "does not move"} the window`, async ({ host }) => {
    const points = await placeRegion(host, marker);
    const before = await host.windowGeometry();
    const start = points[target];
    await host.pressAt(start.x, start.y, { moveBy: { x: 120, y: 70 } });
    if (moves) {
      const moved = { ...before, x: before.x + 120, y: before.y + 70 };
      await host.waitFor(async () => JSON.stringify(await host.windowGeometry()) === JSON.stringify(moved), {
        message: "the window to follow the pointer",
      });
      // The handler kept the press from the page's own document listeners.
      expect(await presses(host)).toBe(0);
    } else {
      await expectSteady(() => host.windowGeometry(), before);
      expect(await presses(host)).toBe(1);
    }
  });
}

// Two quick taps, let go before the page has even asked for a move, and two presses held as a
// hand holds them, where the first press's move is asked for while its button is down.
const doublePresses: { name: string; press: string[] }[] = [
  { name: "quick taps", press: ["click", "--repeat", "2", "--delay", "120", "1"] },
  {
    name: "held presses",
    press: ["mousedown", "1", "sleep", "0.08", "mouseup", "1", "sleep", "0.1", "mousedown", "1", "sleep", "0.08", "mouseup", "1"],
  },
];

// The desktop counts two presses as a double press when they come within its double-click time,
// by the display server's clock. A starved display server stamps the second press late, so
// these tests give the desktop a double-click time of a second, and make the second double
// press elsewhere in the window, so that it cannot count as the third and fourth of the first.
const doubleClickTime = (dir: string) => {
  mkdirSync(path.join(dir, "config", "gtk-3.0"), { recursive: true });
  writeFileSync(path.join(dir, "config", "gtk-3.0", "settings.ini"), "[Settings]\ngtk-double-click-time=1000\n");
};

test.describe(() => {
  test.use({ hostOptions: { setup: doubleClickTime } });
  for (const { name, press } of doublePresses) {
    test(`a double press (${name}) on a drag region maximises the window once, and again restores it`, async ({ host }) => {
      const points = await placeRegion(host, "true");
      const before = await host.windowGeometry();
      host.xdotool("mousemove", String(points.box.x), String(points.box.y), ...press);
      await host.waitFor(() => isMaximized(host), { message: "the window to be maximised" });
      await expectSteady(() => isMaximized(host), true);
      expect(await presses(host)).toBe(0);

      // Maximised, the box sits elsewhere on the screen; placed further along, elsewhere in the window.
      const again = await placeRegion(host, "true", 800);
      host.xdotool("mousemove", String(again.box.x), String(again.box.y), ...press);
      await host.waitFor(async () => !(await isMaximized(host)), { message: "the window to be restored" });
      await expectSteady(() => isMaximized(host), false);
      await host.waitFor(async () => (await host.windowGeometry()).width === before.width, { message: "the restored size" });
      expect(await host.windowGeometry()).toEqual(before);
    });
  }
});

test("Ctrl+plus, Ctrl+minus and Ctrl+wheel leave the page zoom alone", async ({ host }) => {
  // Zooming changes how many CSS pixels fit the window; nothing else here does.
  const width = () => host.run(() => window.innerWidth);
  expect(await width()).toBe(1280);
  const { x, y } = await host.pagePointToScreen(640, 400);
  host.xdotool("mousemove", String(x), String(y));
  host.xdotool("key", "ctrl+plus", "ctrl+plus", "ctrl+equal", "ctrl+minus", "ctrl+minus", "ctrl+minus");
  host.xdotool("keydown", "ctrl", "click", "--repeat", "3", "4", "click", "--repeat", "3", "5", "keyup", "ctrl");
  await expectSteady(width, 1280);
});
