// What every page shares: the root provider's theme, language and font-size effects,
// the theme-following logo, and the custom title bar (page side, with a recording
// stand-in for the host's bridge and the host's own drag-region script).
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { expect, test } from "./fixtures";
import { AuthPage } from "./pages/AuthPage";
import { TitleBar } from "./pages/TitleBar";
import { conversationWith } from "./support/languageCases";
import { LANGUAGES } from "./support/languages";
import { startSignedIn } from "./support/signedIn";

const DRAG_REGION_SCRIPT = readFileSync(
  fileURLToPath(new URL("../../../host/scripts/drag_region.js", import.meta.url)),
  "utf8",
);

const SURFACE_HOVER_DARK = "rgb(30, 41, 59)";
const CLOSE_RED = "rgb(239, 68, 68)";
const WHITE = "rgb(255, 255, 255)";

test.describe("root provider", () => {
  test.beforeEach(async ({ page }) => {
    await new AuthPage(page).goto();
  });

  test("theme: light and dark by the store, system followed live until another theme is chosen", async ({
    page,
    store,
  }) => {
    const html = page.locator("html");
    const logo = new AuthPage(page).root.getByTestId("logo");
    await expect(html).toHaveClass(/\bdark\b/);
    await expect(page.locator("body")).toHaveCSS("background-color", "rgb(11, 15, 25)");
    await expect(logo).toHaveAttribute("src", "/DARK_LOGO.png");

    await store.act("setTheme", "light");
    await expect(html).not.toHaveClass(/\bdark\b/);
    await expect(page.locator("body")).toHaveCSS("background-color", "rgb(250, 251, 252)");
    await expect(logo).toHaveAttribute("src", "/LIGHT_LOGO.png");

    await page.emulateMedia({ colorScheme: "dark" });
    await store.act("setTheme", "system");
    await expect(html).toHaveClass(/\bdark\b/);
    await page.emulateMedia({ colorScheme: "light" });
    await expect(html).not.toHaveClass(/\bdark\b/);
    await expect(logo).toHaveAttribute("src", "/LIGHT_LOGO.png");
    await page.emulateMedia({ colorScheme: "dark" });
    await expect(html).toHaveClass(/\bdark\b/);

    await store.act("setTheme", "light");
    await expect(html).not.toHaveClass(/\bdark\b/);
    await page.emulateMedia({ colorScheme: "light" });
    await page.emulateMedia({ colorScheme: "dark" });
    await expect(html).not.toHaveClass(/\bdark\b/);
  });

  test("language sets direction, language and the body font; font size sets the root size", async ({
    page,
    store,
  }) => {
    const html = page.locator("html");
    const body = page.locator("body");
    await expect(html).toHaveAttribute("dir", "ltr");
    await expect(body).toHaveClass(/\bfont-sans\b/);

    await store.setLanguage("ar");
    await expect(html).toHaveAttribute("dir", "rtl");
    await expect(html).toHaveAttribute("lang", "ar");
    await expect(body).toHaveClass(/\bfont-arabic\b/);
    await expect(body).not.toHaveClass(/\bfont-sans\b/);

    await store.setLanguage("en");
    await expect(html).toHaveAttribute("dir", "ltr");
    await expect(html).toHaveAttribute("lang", "en");
    await expect(body).toHaveClass(/\bfont-sans\b/);
    await expect(body).not.toHaveClass(/\bfont-arabic\b/);

    for (const [size, px] of [["large", "18px"], ["small", "14px"], ["medium", "16px"]] as const) {
      await store.act("setFontSize", size);
      await expect(html).toHaveCSS("font-size", px);
    }
  });

  test("outside the host there is no title bar and the content fills the window", async ({ page }) => {
    await expect(new TitleBar(page).root).toHaveCount(0);
    await expect(page.locator("html")).not.toHaveClass(/desktop-shell/);
    const content = (await page.locator("body > div.flex-1").boundingBox())!;
    expect(content).toMatchObject({ y: 0, height: 800 });
  });
});

for (const lang of LANGUAGES) {
  test.describe(`title bar in the host [${lang.code}]`, () => {
    test.beforeEach(async ({ page, store, host }) => {
      await host.install();
      await new AuthPage(page).goto();
      await store.setLanguage(lang.code);
      await expect(page.locator("html")).toHaveAttribute("dir", lang.dir);
    });

    test("is marked, sized by the font size with a fixed 10 px title, and mirrored with the language", async ({
      page,
      store,
    }) => {
      const bar = new TitleBar(page);
      await expect(page.locator("html")).toHaveClass(/\bdesktop-shell\b/);
      await expect(bar.root).toHaveAttribute("data-drag-region", "true");
      await expect(bar.title).toHaveText("Nakhlora AI");
      for (const [size, height] of [["small", 28], ["large", 36], ["medium", 32]] as const) {
        await store.act("setFontSize", size);
        await expect.poll(async () => (await bar.root.boundingBox())?.height).toBe(height);
        await expect(bar.title).toHaveCSS("font-size", "10px");
      }
      // The page scrolls below the bar, which stays put.
      const content = (await page.locator("body > div.flex-1").boundingBox())!;
      expect(content).toMatchObject({ y: 32, height: 800 - 32 });

      await expect(bar.minimize).toHaveAttribute("title", "Minimize");
      await expect(bar.maximize).toHaveAttribute("title", "Maximize");
      await expect(bar.close).toHaveAttribute("title", "Close");
      const x = async (locator: typeof bar.root) => (await locator.boundingBox())!.x;
      const [title, minimize, maximize, close] = await Promise.all(
        [bar.title, bar.minimize, bar.maximize, bar.close].map(x),
      );
      if (lang.dir === "ltr") {
        expect(title < minimize && minimize < maximize && maximize < close).toBe(true);
        expect(close).toBe(1280 - 44);
      } else {
        expect(title > minimize && minimize > maximize && maximize > close).toBe(true);
        expect(close).toBe(0);
      }
    });

    test("buttons act on the window; maximise turns into restore", async ({ page, host }) => {
      const bar = new TitleBar(page);
      await expect.poll(() => host.commands("window.")).toEqual(["window.isMaximized"]);
      await bar.minimize.click();
      await bar.maximize.click();
      await expect(bar.maximize).toHaveAttribute("title", "Restore");
      expect(await bar.maximizeIcon()).toContain("lucide-copy");
      await expect(bar.maximize.locator("svg")).toHaveCSS("rotate", "180deg");
      await bar.maximize.click();
      await expect(bar.maximize).toHaveAttribute("title", "Maximize");
      expect(await bar.maximizeIcon()).toContain("lucide-square");
      await bar.close.click();
      await expect
        .poll(() => host.all("window."))
        .toEqual(
          [
            "window.isMaximized",
            "window.minimize",
            "window.toggleMaximize",
            "window.isMaximized",
            "window.toggleMaximize",
            "window.isMaximized",
            "window.close",
          ].map((command) => ({ command, args: { label: "main" } })),
        );
    });

    test("maximising by other means shows on the next resize", async ({
      page,
      host,
    }) => {
      const bar = new TitleBar(page);
      await host.setMaximized(true);
      await page.setViewportSize({ width: 1200, height: 780 });
      await expect(bar.maximize).toHaveAttribute("title", "Restore");
      await host.setMaximized(false);
      await page.setViewportSize({ width: 1280, height: 800 });
      await expect(bar.maximize).toHaveAttribute("title", "Maximize");
    });

    test("hover colours: the surface colour on minimise and maximise, red with a white cross on close", async ({
      page,
    }) => {
      // The colours' transition is part of what is checked.
      await page.emulateMedia({ reducedMotion: "no-preference" });
      const bar = new TitleBar(page);
      for (const button of [bar.minimize, bar.maximize]) {
        await button.hover();
        await expect(button).toHaveCSS("background-color", SURFACE_HOVER_DARK);
        await expect(button).toHaveCSS("transition-duration", "0.1s");
      }
      await bar.close.hover();
      await expect(bar.close).toHaveCSS("background-color", CLOSE_RED);
      await expect(bar.close).toHaveCSS("color", WHITE);
    });
  });
}

test.describe("title bar with the host's drag-region script", () => {
  test.beforeEach(async ({ page, host }) => {
    await host.install();
    await page.addInitScript({ content: DRAG_REGION_SCRIPT });
    await new AuthPage(page).goto();
    await expect(new TitleBar(page).root).toBeVisible();
  });

  test("one press on the bar is one drag, a double press one toggle, a press on a button no drag", async ({
    page,
    host,
  }) => {
    const bar = new TitleBar(page);
    await expect.poll(() => host.commands("window.")).toEqual(["window.isMaximized"]);
    await bar.root.click({ position: { x: 400, y: 10 } });
    await expect.poll(() => host.commands("window.")).toEqual(["window.isMaximized", "window.startDragging"]);

    // The title lets the mouse through to the bar (so a plain dblclick on it would
    // wait for it to receive the pointer).
    await bar.title.dblclick({ force: true });
    await expect
      .poll(() => host.commands("window."))
      .toEqual([
        "window.isMaximized",
        "window.startDragging",
        "window.startDragging",
        "window.internalToggleMaximize",
      ]);

    // A double-click on a button is two clicks of it and nothing more.
    await bar.minimize.dblclick();
    await expect.poll(async () => (await host.commands("window.")).slice(4)).toEqual(["window.minimize", "window.minimize"]);
  });
});

test("a refused window command is ignored", async ({ page, host }) => {
  await host.install({ refuse: ["window.toggleMaximize", "window.minimize"] });
  await new AuthPage(page).goto();
  const bar = new TitleBar(page);
  await bar.minimize.click();
  await bar.maximize.click();
  await expect.poll(async () => (await host.commands("window.")).filter((c) => c === "window.isMaximized").length).toBe(2);
  await expect(bar.maximize).toHaveAttribute("title", "Maximize");
});

test("the logos share one watch of the theme: a conversation of twenty replies adds no observer, and every logo follows", async ({
  page,
  store,
}) => {
  await page.addInitScript(() => {
    // The observers watching the root element, as the page installs and removes them.
    const watching = new Set<MutationObserver>();
    (window as unknown as { rootObservers: () => number }).rootObservers = () => watching.size;
    const { observe, disconnect } = MutationObserver.prototype;
    MutationObserver.prototype.observe = function (target, options) {
      if (target === document.documentElement) watching.add(this);
      return observe.call(this, target, options);
    };
    MutationObserver.prototype.disconnect = function () {
      watching.delete(this);
      return disconnect.call(this);
    };
  });
  await startSignedIn(page, store);
  const observers = () => page.evaluate(() => (window as unknown as { rootObservers: () => number }).rootObservers());
  const before = await observers();
  await conversationWith(store, ...Array.from({ length: 40 }, (_, i) => `message ${i}`));
  const logos = page.getByTestId("logo");
  await expect(page.getByTestId("message-row")).toHaveCount(40);
  expect(await logos.count()).toBeGreaterThan(20);
  expect(await observers()).toBe(before);

  await store.act("setTheme", "light");
  await expect.poll(() => logos.evaluateAll((images) => images.every((i) => i.getAttribute("src") === "/LIGHT_LOGO.png"))).toBe(true);
});
