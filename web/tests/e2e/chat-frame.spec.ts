// The chat page's frame, each case in English and in Arabic: the header shown while the
// sidebar is closed, the keyboard shortcuts and the toast stack.
import type { Page, Request } from "@playwright/test";
import { expect, test, type AppStore } from "./fixtures";
import { ChatPage } from "./pages/ChatPage";
import { LANGUAGES, type LanguageCase } from "./support/languages";
import { pauseClock } from "./support/clock";
import { startSignedIn } from "./support/signedIn";

interface Context {
  page: Page;
  store: AppStore;
  chat: ChatPage;
  lang: LanguageCase;
}

const count = async (store: AppStore) => (await store.read("conversations")).length;

/** Clicks an element from within the page; whether `testId` is still there at the next frame. */
const clickAndLookAtNextFrame = (page: Page, selector: string, testId: string) =>
  page.evaluate(
    async ([button, id]) => {
      (document.querySelector(button) as HTMLElement).click();
      await new Promise((resolve) => requestAnimationFrame(resolve));
      return document.querySelector(`[data-testid="${id}"]`) !== null;
    },
    [selector, testId] as const,
  );

const CASES: { name: string; motion?: boolean; run: (c: Context) => Promise<void> }[] = [
  {
    name: "the header exists exactly while the sidebar is closed; each goes at once when the other comes",
    // Without reduced motion, which would take any leaving motion away.
    motion: true,
    async run({ page, chat, store, lang: { t } }) {
      await expect(chat.header).toHaveCount(0);
      // From 768 px the closed sidebar has no leaving motion, nor has the header: by the
      // next frame they are gone.
      expect(await clickAndLookAtNextFrame(page, '[title="Close sidebar"]', "sidebar")).toBe(false);
      await expect(chat.header).toContainText(t.appName);
      await expect(chat.header).toContainText(t.beta);
      await expect(chat.header.getByTestId("logo")).toBeVisible();
      // The menu button's tooltip is English in both languages.
      await expect(chat.openSidebar).toBeVisible();
      await chat.headerNewChat.click();
      expect(await count(store)).toBe(1);
      // The main column takes the rest of the row.
      expect((await chat.main.boundingBox())!.width).toBe(page.viewportSize()!.width);

      expect(await clickAndLookAtNextFrame(page, '[title="Open sidebar (Ctrl+B)"]', "chat-header")).toBe(false);
      await expect(chat.sidebar).toBeVisible();
      expect(await chat.activeTitle()).toBe("New Chat");
    },
  },
  {
    name: "shortcuts act with the focus in the search field, which keeps its text",
    async run({ page, chat, store }) {
      await chat.search.fill("ne");
      await page.keyboard.press("Control+n");
      expect(await count(store)).toBe(1);
      await expect(chat.search).toHaveValue("ne");
      await page.keyboard.press("Control+b");
      await expect(chat.sidebar).toHaveCount(0);
      await expect(chat.header).toBeVisible();
      await page.keyboard.press("Control+b");
      await expect(chat.search).toHaveValue("ne");
      await expect(chat.rowTitles).toHaveText(["New Chat"]);
    },
  },
  {
    name: "with Shift or Caps Lock, Ctrl+B and Ctrl+N do nothing",
    async run({ page, chat, store }) {
      await chat.search.focus();
      // Caps Lock gives the upper-case letter without Shift.
      for (const keys of ["Control+B", "Control+Shift+B", "Control+N", "Control+Shift+N"]) await page.keyboard.press(keys);
      // A shortcut that works, pressed last: once it has acted, the others would have too.
      await page.keyboard.press("Control+,");
      await expect.poll(() => store.read("isSettingsOpen")).toBe(true);
      expect(await count(store)).toBe(0);
      await expect(chat.sidebar).toBeVisible();
      await expect(chat.search).toHaveValue("");
    },
  },
  {
    name: "Ctrl+, opens and closes the settings panel; Escape closes it and otherwise does nothing",
    async run({ page, chat, store }) {
      const settingsOpen = () => store.read("isSettingsOpen");
      await page.keyboard.press("Control+,");
      await expect.poll(settingsOpen).toBe(true);
      await page.keyboard.press("Control+,");
      await expect.poll(settingsOpen).toBe(false);
      await chat.settings.click();
      await expect.poll(settingsOpen).toBe(true);
      await page.keyboard.press("Escape");
      await expect.poll(settingsOpen).toBe(false);
      await page.keyboard.press("Escape");
      await page.keyboard.press("Control+b");
      await expect(chat.sidebar).toHaveCount(0);
      expect(await settingsOpen()).toBe(false);
    },
  },
  {
    name: "Ctrl+Shift+D switches between dark and light, from system to the opposite of the system's",
    async run({ page, store }) {
      const html = page.locator("html");
      await page.keyboard.press("Control+Shift+D");
      await expect(html).not.toHaveClass(/\bdark\b/);
      expect(await store.read("theme")).toBe("light");
      await page.keyboard.press("Control+Shift+D");
      await expect(html).toHaveClass(/\bdark\b/);

      await page.emulateMedia({ colorScheme: "light" });
      await store.act("setTheme", "system");
      await expect(html).not.toHaveClass(/\bdark\b/);
      await page.keyboard.press("Control+Shift+D");
      await expect(html).toHaveClass(/\bdark\b/);
      expect(await store.read("theme")).toBe("dark");
    },
  },
  {
    name: "toasts stack at the bottom right, oldest on top; a click removes one, the rest expire after 3 s",
    async run({ page, store }) {
      // Timers and frames wait for the test: it moves the page's clock on in small steps
      // while it waits for a motion, and keeps count against the toasts' 3 s.
      await pauseClock(page);
      await store.act("addToast", "success", "Saved");
      await store.act("addToast", "error", "Failed");
      await store.act("addToast", "info", "Noted");
      let elapsed = 0;
      const tick = async (ms: number) => {
        await page.clock.runFor(ms);
        elapsed += ms;
      };
      const toasts = page.getByTestId("toast");
      const messages = async () => (await store.read("toasts")).map((toast) => toast.message);
      const texts = async () => {
        await tick(50);
        return toasts.allTextContents();
      };

      await expect(toasts).toHaveText(["✓Saved", "✕Failed", "ℹNoted"]);
      const colours = await toasts.evaluateAll((list) => list.map((e) => getComputedStyle(e).backgroundColor));
      expect(colours).toEqual(["rgb(16, 185, 129)", "rgb(239, 68, 68)", "rgb(107, 92, 231)"]);
      await expect(toasts.first()).toHaveCSS("cursor", "pointer");
      const stack = page.getByTestId("toast-stack");
      await expect(stack).toHaveCSS("z-index", "100");
      const { width, height } = page.viewportSize()!;
      const frame = (await stack.boundingBox())!;
      expect([frame.x + frame.width, frame.y + frame.height]).toEqual([width - 24, height - 24]);
      // Layout places, which the boxes' entering motion does not move.
      const gaps = () =>
        toasts.evaluateAll((elements) => {
          const list = elements as HTMLElement[];
          return list.slice(1).map((e, i) => e.offsetTop - (list[i].offsetTop + list[i].offsetHeight));
        });
      expect(await gaps()).toEqual([8, 8]);

      await toasts.filter({ hasText: "Failed" }).click();
      expect(await messages()).toEqual(["Saved", "Noted"]);
      // The leaving box's motion runs on the page's own frames, which a busy machine slows.
      await expect.poll(texts, { timeout: 15_000 }).toEqual(["✓Saved", "ℹNoted"]);
      expect(await gaps()).toEqual([8]);

      expect(elapsed).toBeLessThan(2900);
      await tick(2900 - elapsed);
      expect(await messages()).toEqual(["Saved", "Noted"]);
      await tick(200);
      expect(await messages()).toEqual([]);
      await expect.poll(texts).toEqual([]);
    },
  },
];

for (const lang of LANGUAGES) {
  test.describe(`chat page frame [${lang.code}]`, () => {
    for (const { name, motion, run } of CASES) {
      test(name, async ({ page, store }) => {
        await page.clock.install();
        if (motion) await page.emulateMedia({ reducedMotion: "no-preference" });
        const chat = await startSignedIn(page, store, lang);
        await run({ page, store, chat, lang });
      });
    }
  });
}

test("the workspace is fetched while the sign-in page waits, so signing in loads no further script but KaTeX's part", async ({ page }) => {
  const scripts: string[] = [];
  const loading = new Set<Request>();
  page.on("request", (request) => {
    if (request.resourceType() !== "script") return;
    scripts.push(new URL(request.url()).pathname);
    loading.add(request);
  });
  page.on("requestfinished", (request) => loading.delete(request));
  page.on("requestfailed", (request) => loading.delete(request));
  await page.goto("/");
  const chat = new ChatPage(page, LANGUAGES[0].t);
  await page.getByTestId("auth-page").waitFor();
  // The sign-in page asks for the workspace in an idle callback; idle callbacks run in the order
  // they were asked for, so once two asked for later have run, its fetches have started.
  await page.evaluate(async () => {
    for (let i = 0; i < 2; i++) await new Promise((resolve) => requestIdleCallback(resolve));
  });
  await expect.poll(() => loading.size).toBe(0);
  const before = scripts.length;
  await chat.signIn();
  await expect(chat.sidebar).toBeVisible();
  // KaTeX is asked for by the workspace once it draws, never by the sign-in page: what comes
  // after sign-in is its part alone, none of the workspace.
  const text = async (src: string) => (await page.request.get(src)).text();
  const [fetchedAhead, afterSignIn] = [await Promise.all(scripts.slice(0, before).map(text)), await Promise.all(scripts.slice(before).map(text))];
  expect(fetchedAhead.filter((body) => body.includes("KaTeX"))).toEqual([]);
  expect(afterSignIn.some((body) => body.includes("KaTeX"))).toBe(true);
  expect(afterSignIn.filter((body) => body.includes("chat-workspace"))).toEqual([]);
});
