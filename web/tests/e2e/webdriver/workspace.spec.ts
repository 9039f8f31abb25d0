// The chat workspace in the real host: shortcuts pressed on the real keyboard (xdotool) with
// the focus in a text field and in the Arabic layout, and how the sidebar and the header look at the window's default
// and minimum sizes.
import { spawnSync } from "node:child_process";
import { test, expect } from "./fixtures";
import type { Host } from "./harness";
import { clickUntil, exists, rowCount, signIn } from "./workspace";

/** Stays true for half a second: what a press must leave alone. */
async function expectSteady(read: () => Promise<unknown>, value: unknown): Promise<void> {
  for (let i = 0; i < 5; i++) {
    expect(await read()).toEqual(value);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

test("Ctrl+N in the search field creates a conversation and opens no window; Ctrl+B toggles the sidebar", async ({ host }) => {
  await signIn(host);
  const focused = async () => (await host.run(() => document.activeElement?.getAttribute("data-testid"))) === "sidebar-search";
  await clickUntil(host, '[data-testid="sidebar-search"]', focused, "the focus in the search field");

  host.xdotool("key", "ctrl+n");
  await host.waitFor(async () => (await rowCount(host)) === 1, { message: "a conversation from Ctrl+N" });
  host.xdotool("key", "ctrl+n");
  await host.waitFor(async () => (await rowCount(host)) === 2, { message: "a second conversation" });
  // Nothing typed into the field, and still the one window.
  expect(await host.run(() => (document.querySelector('[data-testid="sidebar-search"]') as HTMLInputElement).value)).toBe("");
  await expectSteady(() => host.windowCount(), 1);

  host.xdotool("key", "ctrl+b");
  await host.waitFor(async () => !(await exists(host, "sidebar")) && (await exists(host, "chat-header")), {
    message: "Ctrl+B to close the sidebar and show the header",
  });
  host.xdotool("key", "ctrl+b");
  await host.waitFor(async () => (await exists(host, "sidebar")) && !(await exists(host, "chat-header")), {
    message: "Ctrl+B to open the sidebar again",
  });
});

/** The key presses the page has received since the first call: key, physical key and repeat flag. */
const keysSeen = (host: Host) =>
  host.run(() => {
    const w = window as unknown as { __keysSeen?: { key: string; code: string; repeat: boolean }[] };
    if (w.__keysSeen === undefined) {
      const seen: { key: string; code: string; repeat: boolean }[] = (w.__keysSeen = []);
      window.addEventListener("keydown", ({ key, code, repeat }) => void seen.push({ key, code, repeat }), true);
    }
    return w.__keysSeen;
  });

test("in the Arabic layout the letter shortcuts go by their physical keys; a held Ctrl+N makes one conversation", async ({ host }) => {
  await signIn(host);
  const layout = spawnSync("setxkbmap", ["-display", host.env.DISPLAY!, "-layout", "us,ara"], { encoding: "utf8" });
  expect(layout.status, layout.stderr).toBe(0);
  await keysSeen(host);
  // xdotool switches to the group that holds the key it is given: the Arabic one for these.
  const lastLetter = async () => (await keysSeen(host)).filter((k) => k.code.startsWith("Key")).at(-1);

  host.xdotool("key", "ctrl+Arabic_alefmaksura");
  await host.waitFor(async () => (await rowCount(host)) === 1, { message: "a conversation from Ctrl+N (ى)" });
  expect(await lastLetter()).toEqual({ key: "ى", code: "KeyN", repeat: false });

  host.xdotool("key", "ctrl+UFEFB");
  await host.waitFor(async () => !(await exists(host, "sidebar")), { message: "Ctrl+B (ﻻ) to close the sidebar" });
  expect((await lastLetter())?.code).toBe("KeyB");
  host.xdotool("key", "ctrl+UFEFB");
  await host.waitFor(() => exists(host, "sidebar"), { message: "Ctrl+B (ﻻ) to open the sidebar again" });

  const dark = () => host.run(() => document.documentElement.classList.contains("dark"));
  expect(await dark()).toBe(true);
  host.xdotool("key", "ctrl+shift+Arabic_yeh");
  await host.waitFor(async () => !(await dark()), { message: "Ctrl+Shift+D to switch to light" });
  expect((await lastLetter())?.code).toBe("KeyD");

  // Held until the keyboard has repeated it a few times.
  host.xdotool("keydown", "ctrl+Arabic_alefmaksura");
  try {
    await host.waitFor(async () => (await keysSeen(host)).filter((k) => k.code === "KeyN" && k.repeat).length >= 3, {
      message: "repeats of the held Ctrl+N",
    });
  } finally {
    host.xdotool("keyup", "ctrl+Arabic_alefmaksura");
  }
  await host.waitFor(async () => (await rowCount(host)) >= 2, { message: "a conversation from the held Ctrl+N" });
  await expectSteady(() => rowCount(host), 2);
});

/** The sizes of the frame's parts, for the screenshots' record. */
const layout = (host: Host) =>
  host.run(() => {
    const width = (id: string) => document.querySelector(`[data-testid="${id}"]`)?.getBoundingClientRect().width ?? null;
    return { window: innerWidth, sidebar: width("sidebar"), main: width("chat-main"), header: width("chat-header") };
  });

test("the sidebar and the header at 1280 x 800 and at 900 x 600", async ({ host }, testInfo) => {
  await signIn(host);
  for (let i = 1; i <= 3; i++) {
    await clickUntil(host, '[data-testid="sidebar-new-chat"]', async () => (await rowCount(host)) === i, `conversation ${i}`);
  }

  const shoot = async (name: string) => {
    const file = testInfo.outputPath(`${name}.png`);
    await host.screenshot(file);
    await testInfo.attach(name, { path: file, contentType: "image/png" });
  };
  const windowId = host.xdotool("search", "--onlyvisible", "--name", "^Nakhlora AI$").trim().split("\n")[0];

  for (const [width, height] of [
    [1280, 800],
    [900, 600],
  ]) {
    host.xdotool("windowsize", windowId, String(width), String(height));
    await host.waitFor(async () => (await host.run(() => innerWidth)) === width, { message: `the page at ${width} px` });
    // The panel slides in when it opens: wait until it has arrived.
    await host.waitFor(
      () =>
        host.run(() => {
          const panel = document.querySelector('[data-testid="sidebar"]')!;
          return panel.getBoundingClientRect().x === 0 && getComputedStyle(panel).opacity === "1";
        }),
      { message: "the sidebar to settle" },
    );
    expect(await layout(host)).toEqual({ window: width, sidebar: 280, main: width - 280, header: null });
    await shoot(`sidebar-${width}x${height}`);

    await clickUntil(host, '[title="Close sidebar"]', () => exists(host, "chat-header"), "the header");
    // The header fades in: wait until it has arrived.
    await host.waitFor(
      () => host.run(() => getComputedStyle(document.querySelector('[data-testid="chat-header"]')!).opacity === "1"),
      { message: "the header to settle" },
    );
    expect(await layout(host)).toEqual({ window: width, sidebar: null, main: width, header: width });
    await shoot(`header-${width}x${height}`);
    await clickUntil(host, '[title="Open sidebar (Ctrl+B)"]', () => exists(host, "sidebar"), "the sidebar again");
  }
});
