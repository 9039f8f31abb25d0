// What assistive technology finds in the workspace: a name for every button and field, rows
// whose controls stand side by side, one live region per kind of news, toasts that the
// keyboard can dismiss, and settings tabs that follow the tab pattern.
import { expect, test } from "./fixtures";
import { AuthPage } from "./pages/AuthPage";
import { ConversationPage } from "./pages/ConversationPage";
import { SettingsPanel } from "./pages/SettingsPanel";
import { conversationWith } from "./support/languageCases";
import { LANGUAGES } from "./support/languages";
import { startSignedIn } from "./support/signedIn";

const unnamedButtons = (scope: { getByRole: AuthPage["page"]["getByRole"] }) => scope.getByRole("button", { name: "", exact: true });

test("no button goes without a name: the password toggle, a row without a title, a picked file's remove button", async ({ page, store }) => {
  await new AuthPage(page).goto();
  await expect(page.getByRole("button").first()).toBeVisible();
  await expect(unnamedButtons(page)).toHaveCount(0);

  const chat = await startSignedIn(page, store);
  const id = await store.act("createConversation");
  // The first message gives the title: empty here.
  await store.act("addMessage", id, "user", "");
  await expect(chat.rowTitles).toHaveText([""]);
  await new ConversationPage(page).picker.setInputFiles([{ name: "a.txt", mimeType: "text/plain", buffer: Buffer.from("a") }]);
  await chat.rows.first().hover();
  await expect(unnamedButtons(page)).toHaveCount(0);
  await expect(chat.rows.first().getByRole("button", { name: chat.t.untitledChat })).toBeVisible();
});

test("a sidebar row is an open button beside its rename and delete buttons; the fields have labels", async ({ page, store }) => {
  const chat = await startSignedIn(page, store);
  await conversationWith(store, "Plans");
  await expect(chat.rows.first().getByRole("button")).toHaveText(["Plans", "", ""]);
  await expect(chat.rows.first().getByRole("button", { name: chat.t.rename, exact: true })).toBeVisible();
  await expect(page.locator("button button, [role=button] button")).toHaveCount(0);
  await chat.rows.first().getByRole("button", { name: "Plans" }).press("Enter");
  expect(await chat.activeTitle()).toBe("Plans");

  await expect(page.getByRole("textbox", { name: chat.t.messageField, exact: true })).toBeVisible();
  await expect(page.getByRole("textbox", { name: chat.t.searchChatsLabel, exact: true })).toBeVisible();
});

test("news is announced once: the messages are a log, busy while a reply is written; toasts are one live region, dismissed from the keyboard", async ({
  page,
  store,
}) => {
  const chat = await startSignedIn(page, store);
  const id = await conversationWith(store, "question");
  const log = page.getByRole("log", { name: chat.t.messages, exact: true });
  await expect(log.getByTestId("message-row")).toHaveCount(1);
  await store.act("streamAIResponse", id, "word ".repeat(200));
  await expect(log).toHaveAttribute("aria-busy", "true");
  await expect(log).toHaveAttribute("aria-busy", "false", { timeout: 30_000 });

  // A toast over the settings dialog: outside what the dialog makes inert, so it is heard and reachable.
  await chat.settings.click();
  const panel = new SettingsPanel(page, chat.t);
  await panel.tab(chat.t.data).click();
  page.once("dialog", (dialog) => void dialog.accept());
  await panel.clearButton.click();
  const toast = chat.toasts.filter({ hasText: "All conversations cleared" });
  await expect(toast).toBeVisible();
  const liveRegions = "[aria-live], [role=status], [role=log], [role=alert]";
  expect(await page.locator(`:is(${liveRegions}) :is(${liveRegions})`).count()).toBe(0);
  await toast.focus();
  await expect(toast).toBeFocused();
  await page.keyboard.press("Enter");
  await expect(toast).toHaveCount(0);
});

for (const lang of LANGUAGES) {
  test(`[${lang.code}] settings tabs: one stop of the Tab key, arrows as they read, Home and End, each tab naming its panel`, async ({
    page,
    store,
  }) => {
    await startSignedIn(page, store, lang);
    await page.keyboard.press("Control+,");
    const panel = new SettingsPanel(page, lang.t);
    const labels = await panel.tabs.allTextContents();
    await panel.activeTab.focus();
    const [forward, backward] = lang.dir === "rtl" ? ["ArrowLeft", "ArrowRight"] : ["ArrowRight", "ArrowLeft"];
    for (const [key, index] of [
      ["ArrowDown", 1],
      [forward, 2],
      [backward, 1],
      ["ArrowUp", 0],
      ["ArrowUp", labels.length - 1],
      ["Home", 0],
      ["End", labels.length - 1],
    ] as const) {
      await page.keyboard.press(key);
      await expect(panel.activeTab, key).toHaveText(labels[index]);
      await expect(panel.activeTab, key).toBeFocused();
    }
    await expect(panel.tabs.and(page.locator('[tabindex="0"]'))).toHaveCount(1);
    const tabId = await panel.activeTab.getAttribute("id");
    await expect(panel.content).toHaveAttribute("aria-labelledby", tabId!);
    for (const tab of await panel.tabs.all()) await expect(tab).toHaveAttribute("aria-controls", (await panel.content.getAttribute("id"))!);
    await page.keyboard.press("Tab");
    await expect(panel.tabs.and(page.locator(":focus"))).toHaveCount(0);
  });
}
