// The settings panel: opening and closing, the tabs, the profile fields and the
// appearance, privacy and shortcut tabs, in English and in Arabic where texts matter.
import { expect, test } from "./fixtures";
import { openSettings, SettingsPanel } from "./pages/SettingsPanel";
import { LANGUAGES, type LanguageCase } from "./support/languages";
import { signInThroughStore } from "./support/signedIn";
import { ar, en } from "../../i18n/translations";

const tabLabels = (t: LanguageCase["t"]) => [t.profile, t.apiDocs, t.appearance, t.privacy, t.shortcuts, t.data, t.about];

for (const lang of LANGUAGES) {
  const { t } = lang;

  test(`[${lang.code}] opens on the profile with the user's name and e-mail over the whole window; the tab outlives closing`, async ({
    page,
    store,
    host,
  }) => {
    // With a host, so that the title bar is there to be covered.
    await host.install();
    const { panel } = await openSettings(page, store, lang);
    await expect(panel.title).toHaveText(t.settingsTitle);
    await expect(panel.tabs).toHaveText(tabLabels(t));
    await expect(panel.activeTab).toHaveText(t.profile);
    await expect(panel.displayName).toHaveValue("sara");
    await expect(panel.email).toHaveValue("sara@example.com");
    // The plan reads as in the sidebar.
    await expect(panel.plan).toHaveText(`${t.freePlan}Active`);
    expect(await page.evaluate(() => document.elementFromPoint(600, 10)?.closest('[data-testid="settings-panel"]') != null)).toBe(true);
    expect(await panel.root.boundingBox()).toEqual({ x: 0, y: 0, width: 1280, height: 800 });

    await panel.tab(t.about).click();
    await expect(panel.content).toContainText("Technology Stack");
    const closers = [() => panel.back.click(), () => panel.close.click(), () => page.keyboard.press("Escape"), () => page.keyboard.press("Control+,")];
    for (const close of closers) {
      await close();
      await expect(panel.root).toHaveCount(0);
      expect(await store.read("isSettingsOpen")).toBe(false);
      await page.keyboard.press("Control+,");
      await expect(panel.activeTab).toHaveText(t.about);
    }
  });

  test(`[${lang.code}] the shortcut list names what the page answers to, keys as they stand`, async ({ page, store }) => {
    const { panel } = await openSettings(page, store, lang);
    await panel.tab(t.shortcuts).click();
    await expect(panel.shortcutRows).toHaveText([
      `${t.sendMessageShort}Enter`,
      `${t.newLine}Shift+Enter`,
      `${t.newChatShort}Ctrl+N`,
      `${t.toggleSidebar}Ctrl+B`,
      `${t.openSettings}Ctrl+,`,
      `${t.toggleDarkMode}Ctrl+Shift+D`,
    ]);
    await expect(panel.shortcutRows.last().locator("kbd")).toHaveText(["Ctrl", "Shift", "D"]);
    // The last entry works from inside the panel: dark to light and back.
    await page.keyboard.press("Control+Shift+D");
    await expect(page.locator("html")).not.toHaveClass(/\bdark\b/);
    await page.keyboard.press("Control+Shift+D");
    await expect(page.locator("html")).toHaveClass(/\bdark\b/);
  });
}

test("a typed name reaches the sidebar only when the field is left; an empty one is stored as it is", async ({ page, store }) => {
  const { chat, panel } = await openSettings(page, store);
  await panel.displayName.fill("Layla");
  await expect(panel.displayName).toBeFocused();
  expect((await store.read("user"))?.name).toBe("sara");
  await panel.email.click();
  expect((await store.read("user"))?.name).toBe("Layla");
  await panel.email.fill("layla@example.org");
  await panel.displayName.fill("");
  await panel.displayName.blur();
  expect(await store.read("user")).toMatchObject({ name: "", email: "layla@example.org", plan: "free" });

  // Closing the panel with the focus in a field leaves the field too.
  await panel.displayName.fill("  Layla B.  ");
  await page.keyboard.press("Escape");
  await expect(panel.root).toHaveCount(0);
  expect((await store.read("user"))?.name).toBe("  Layla B.  ");
  await expect(chat.userName).toHaveText("Layla B.");
  // The drafts are the panel's own: a change made elsewhere does not refill them.
  await store.act("updateProfile", { name: "Other" });
  await page.keyboard.press("Control+,");
  await expect(panel.displayName).toHaveValue("  Layla B.  ");
});

test("a new sign-in starts the panel afresh: profile tab, fields of the new user", async ({ page, store }) => {
  const { chat, panel } = await openSettings(page, store);
  await panel.tab("About").click();
  await expect(panel.activeTab).toHaveText("About");
  await page.keyboard.press("Control+,");
  await chat.logout.click();
  await signInThroughStore(page, store, LANGUAGES[0], "omar@example.net");
  await page.keyboard.press("Control+,");
  await expect(panel.activeTab).toHaveText("Profile");
  await expect(panel.displayName).toHaveValue("omar");
  await expect(panel.email).toHaveValue("omar@example.net");
});

test("theme tiles restyle the window at once; System follows the system's scheme until another is chosen", async ({ page, store }) => {
  const { panel } = await openSettings(page, store);
  await panel.tab("Appearance").click();
  const html = page.locator("html");
  await expect(panel.option("Dark")).toHaveAttribute("aria-pressed", "true");

  await panel.option("Light").click();
  await expect(html).not.toHaveClass(/\bdark\b/);
  await expect(panel.root).toHaveCSS("background-color", "rgb(250, 251, 252)");
  await expect(panel.option("Light")).toHaveAttribute("aria-pressed", "true");
  await expect(panel.option("Dark")).toHaveAttribute("aria-pressed", "false");

  await page.emulateMedia({ colorScheme: "dark" });
  await panel.option("System").click();
  await expect(html).toHaveClass(/\bdark\b/);
  await expect(panel.root).toHaveCSS("background-color", "rgb(11, 15, 25)");
  await page.emulateMedia({ colorScheme: "light" });
  await expect(html).not.toHaveClass(/\bdark\b/);
  await page.emulateMedia({ colorScheme: "dark" });
  await expect(html).toHaveClass(/\bdark\b/);

  await panel.option("Light").click();
  await expect(html).not.toHaveClass(/\bdark\b/);
  await page.emulateMedia({ colorScheme: "dark" });
  await page.emulateMedia({ colorScheme: "light" });
  await page.emulateMedia({ colorScheme: "dark" });
  await expect(html).not.toHaveClass(/\bdark\b/);
  expect(await store.read("theme")).toBe("light");
});

test("العربية turns the keyed texts Arabic and the layout right to left; the unkeyed texts stay", async ({ page, store }) => {
  const { panel: english } = await openSettings(page, store);
  await english.tab(en.appearance).click();
  await english.option("العربية").click();
  const panel = new SettingsPanel(page, ar);
  await expect(page.locator("html")).toHaveAttribute("dir", "rtl");
  await expect(panel.title).toHaveText(ar.settingsTitle);
  await expect(panel.tabs).toHaveText(tabLabels(ar));
  await expect(panel.activeTab).toHaveText(ar.appearance);
  // The language tiles name themselves the same way in both languages.
  await expect(panel.option("English")).toHaveText("EnglishEnglish");
  await expect(panel.option("العربية")).toHaveText("العربيةArabic");
  await expect(panel.option("العربية")).toHaveAttribute("aria-pressed", "true");
  await expect(panel.back).toBeVisible();
  // The tab column stands at the right, the start side of the layout.
  const [tabs, content] = [await panel.tabList.boundingBox(), await panel.content.boundingBox()];
  expect(tabs!.x).toBeGreaterThan(content!.x + content!.width);

  const unkeyed: [string, string[]][] = [
    [ar.profile, ["Change Password", "Update password", "Active"]],
    [ar.privacy, ["Security", "Your data is encrypted end-to-end. We never share your conversations with third parties."]],
    [ar.about, ["Nakhlora AI", "BETA", "v1.0", "Your intelligent AI assistant platform", "Development", "Technology Stack"]],
  ];
  for (const [tab, texts] of unkeyed) {
    await panel.tab(tab).click();
    for (const text of texts) await expect(panel.content.getByText(text, { exact: true })).toBeVisible();
  }
  await expect(panel.content).toContainText(`${ar.version} 1.0 — First Release (2026)`);
  await expect(panel.content).toContainText(`${ar.builtWith} ${ar.poweredBy}`);
  await expect(panel.content.getByRole("listitem")).toHaveText(["C++ & WebKitGTK", "Next.js", "React", "TypeScript", "Tailwind CSS", "Llama AI"]);
  await panel.tab(ar.privacy).click();
  await expect(panel.switches).toHaveCount(3);
  await expect(panel.content).toContainText(ar.saveHistoryDesc);
});

test("font size: Large gives an 18 px root, rem sizes of the panel grow and px sizes stay", async ({ page, store }) => {
  const { panel } = await openSettings(page, store);
  await panel.tab("Appearance").click();
  const rootSize = () => page.evaluate(() => getComputedStyle(document.documentElement).fontSize);
  const sizes: [string, string, string][] = [
    ["Large", "18px", "20.25px"],
    ["Small", "14px", "15.75px"],
    ["Medium", "16px", "18px"],
  ];
  for (const [label, root, title] of sizes) {
    await panel.option(label).click();
    await expect.poll(rootSize).toBe(root);
    await expect(panel.title).toHaveCSS("font-size", title);
    await expect(panel.option(label)).toHaveAttribute("aria-pressed", "true");
    // Sample sizes follow the root; the 10 px label beneath does not.
    await expect(panel.option("Large").getByText("Aa")).toHaveCSS("font-size", `${parseFloat(root) * 1.25}px`);
    await expect(panel.option("Large").getByText("Large")).toHaveCSS("font-size", "10px");
  }
});

test("privacy switches show and flip the store's preferences; the knob rests 2 px or 22 px from the left", async ({ page, store }) => {
  const { panel } = await openSettings(page, store);
  await panel.tab("Privacy").click();
  const rows: [string, "saveHistory" | "shareData" | "notifications", boolean][] = [
    [en.saveHistory, "saveHistory", true],
    [en.shareData, "shareData", false],
    [en.notifications, "notifications", true],
  ];
  const knobOffset = (name: string) =>
    panel.root.getByRole("switch", { name }).evaluate((button) => {
      const knob = button.querySelector('[data-testid="toggle-knob"]')!;
      return Math.round(knob.getBoundingClientRect().left - button.getBoundingClientRect().left);
    });
  for (const [name, field, initial] of rows) {
    const toggle = panel.root.getByRole("switch", { name });
    await expect(toggle).toHaveAttribute("aria-checked", String(initial));
    await expect.poll(() => knobOffset(name)).toBe(initial ? 22 : 2);
    await toggle.click();
    await expect(toggle).toHaveAttribute("aria-checked", String(!initial));
    expect(await store.read(field)).toBe(!initial);
    await expect.poll(() => knobOffset(name)).toBe(initial ? 2 : 22);
  }
  // Also in a right-to-left layout.
  await store.setLanguage("ar");
  await expect.poll(() => knobOffset(ar.saveHistory)).toBe(2);
});

test("below 768 px the tabs are a row above the content that scrolls sideways without a scroll bar", async ({ page, store }) => {
  await page.setViewportSize({ width: 600, height: 800 });
  const { panel } = await openSettings(page, store);
  const [row, content] = [await panel.tabList.boundingBox(), await panel.content.boundingBox()];
  expect(row!.width).toBe(600);
  expect(row!.y + row!.height).toBeLessThanOrEqual(content!.y);
  await expect(panel.tabList).toHaveCSS("scrollbar-width", "none");
  await expect(panel.tabList).toHaveCSS("overflow-x", "auto");
  expect(await panel.tabList.evaluate((e) => e.scrollWidth > e.clientWidth)).toBe(true);
  await expect(panel.tabs.first()).toHaveCSS("white-space", "nowrap");
  await panel.tab("About").click();
  await expect(panel.activeTab).toHaveText("About");
  await expect(panel.content).toContainText("Technology Stack");

  // Widened, it becomes the 224 px column beside the content.
  await page.setViewportSize({ width: 1024, height: 800 });
  await expect.poll(async () => (await panel.tabList.boundingBox())!.width).toBe(224);
  const column = await panel.tabList.boundingBox();
  expect(column!.x + column!.width).toBeLessThanOrEqual((await panel.content.boundingBox())!.x);
});
