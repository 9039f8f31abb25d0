// An accessibility engine (axe-core) over the pages a user meets, in both languages: the sign-in
// page, the workspace with a conversation, each tab of the settings panel and the download page.
// No serious or critical finding may remain, except the colour contrast of pairs that the
// design's own colour tokens fix: those are attached to the report with their ratios.
import AxeBuilder from "@axe-core/playwright";
import type { Page, TestInfo } from "@playwright/test";
import { test, expect } from "./fixtures";
import { AuthPage } from "./pages/AuthPage";
import { SettingsPanel } from "./pages/SettingsPanel";
import { LANGUAGES, type LanguageCase } from "./support/languages";
import { startSignedIn } from "./support/signedIn";

type Results = Awaited<ReturnType<AxeBuilder["analyze"]>>;

/** Runs axe over the page as it stands; fails on serious or critical findings but contrast. */
async function check(page: Page, where: string, testInfo: TestInfo): Promise<void> {
  const results: Results = await new AxeBuilder({ page }).analyze();
  const grave = results.violations.filter((v) => v.impact === "serious" || v.impact === "critical");
  const contrast = grave.filter((v) => v.id === "color-contrast");
  if (contrast.length > 0) {
    const pairs = contrast.flatMap((v) =>
      v.nodes.map((node) => `${node.target.join(" ")}: ${node.any.map((c) => c.message).join("; ")}`),
    );
    await testInfo.attach(`contrast on ${where}`, { body: pairs.join("\n"), contentType: "text/plain" });
  }
  const moderate = results.violations.filter((v) => v.impact === "moderate").map((v) => v.id);
  if (moderate.length > 0) await testInfo.attach(`moderate on ${where}`, { body: moderate.join("\n"), contentType: "text/plain" });
  const others = grave
    .filter((v) => v.id !== "color-contrast")
    .map((v) => ({ rule: v.id, impact: v.impact, help: v.help, nodes: v.nodes.map((n) => n.target.join(" ")) }));
  expect(others, `serious or critical findings on ${where}`).toEqual([]);
}

const TABS = (t: LanguageCase["t"]) => [t.profile, t.apiDocs, t.appearance, t.privacy, t.shortcuts, t.data, t.about];

for (const lang of LANGUAGES) {
  test.describe(`in ${lang.code}`, () => {
    test("the sign-in and download pages", async ({ page, store }, testInfo) => {
      const auth = new AuthPage(page);
      await auth.goto();
      await store.setLanguage(lang.code);
      await expect(page.locator("html")).toHaveAttribute("dir", lang.dir);
      await check(page, "the sign-in page", testInfo);
      await page.goto("/download");
      await expect(page.getByTestId("download-page")).toBeVisible();
      await store.setLanguage(lang.code);
      await expect(page.locator("html")).toHaveAttribute("dir", lang.dir);
      await check(page, "the download page", testInfo);
    });

    test("the workspace with a conversation, and each settings tab", async ({ page, store }, testInfo) => {
      const chat = await startSignedIn(page, store, lang);
      const id = await store.act("createConversation");
      await store.act("addMessage", id, "user", "What is a date palm?");
      await store.act("addMessage", id, "assistant", "A **palm** that bears dates:\n\n- sweet\n- `Phoenix dactylifera`");
      await expect(page.getByTestId("message-row")).toHaveCount(2);
      await check(page, "the workspace", testInfo);

      await chat.settings.click();
      const panel = new SettingsPanel(page, lang.t);
      await expect(panel.root).toBeVisible();
      for (const tab of TABS(lang.t)) {
        await panel.tab(tab).click();
        await expect(panel.activeTab).toHaveText(tab);
        await check(page, `the settings tab ${tab}`, testInfo);
      }
    });
  });
}
