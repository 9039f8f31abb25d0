// Layers that cover the workspace hold the keyboard while they are open: the settings dialog
// and, below 768 px, the floating sidebar. The focus moves in when one opens, the rest of the
// workspace is out of reach, and the focus goes back when it closes.
import type { Locator, Page } from "@playwright/test";
import { expect, test } from "./fixtures";
import { ConversationPage } from "./pages/ConversationPage";
import { startSignedIn } from "./support/signedIn";

/** Tabs forward `times` times; returns every focused element that lay in `covered` but outside `layer`. */
async function tabOutside(page: Page, layer: string, covered: string, times = 30): Promise<string[]> {
  const escaped: string[] = [];
  for (let i = 0; i < times; i++) {
    await page.keyboard.press("Tab");
    const outside = await page.evaluate(
      ([layerSelector, coveredSelector]) => {
        const focused = document.activeElement;
        if (!focused || focused.closest(layerSelector) || !focused.closest(coveredSelector)) return null;
        return focused.getAttribute("title") ?? focused.getAttribute("placeholder") ?? focused.textContent ?? focused.tagName;
      },
      [layer, covered] as const,
    );
    if (outside !== null) escaped.push(outside);
  }
  return escaped;
}

const holdsFocus = (layer: Locator) => layer.evaluate((element) => element.contains(document.activeElement));

test("Ctrl+, in the composer moves the focus into the settings dialog; typing, Enter and Tab stay in it; closing gives the focus back", async ({
  page,
  store,
}) => {
  const chat = await startSignedIn(page, store);
  const view = new ConversationPage(page);
  await view.field.fill("draft");
  await page.keyboard.press("Control+,");
  const dialog = page.getByRole("dialog");
  await expect(dialog).toBeVisible();
  await expect.poll(() => holdsFocus(dialog)).toBe(true);

  await page.keyboard.type("typed");
  await page.keyboard.press("Enter");
  expect(await store.read("conversations")).toEqual([]);
  expect(await tabOutside(page, '[role="dialog"]', '[data-testid="chat-workspace"]')).toEqual([]);

  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);
  await expect(view.field).toBeFocused();
  await expect(view.field).toHaveValue("draft");

  // Opened by the sidebar's button and closed by the dialog's own: back on the sidebar's button.
  await chat.settings.click();
  await expect.poll(() => holdsFocus(dialog)).toBe(true);
  await dialog.getByTestId("settings-close").click();
  await expect(chat.settings).toBeFocused();
});

test("signing out closes the settings dialog, so the next sign-in starts without it", async ({ page, store }) => {
  const chat = await startSignedIn(page, store);
  await chat.settings.click();
  await expect(page.getByRole("dialog")).toBeVisible();
  await store.act("logout");
  await expect(page).toHaveURL(/\/auth$/);
  expect(await store.read("isSettingsOpen")).toBe(false);
  await startSignedIn(page, store);
  await expect(page.getByRole("dialog")).toHaveCount(0);
});

test("below 768 px the floating sidebar takes the focus and keeps the column behind out of reach; Escape closes it", async ({
  page,
  store,
}) => {
  await page.setViewportSize({ width: 600, height: 700 });
  const chat = await startSignedIn(page, store);
  await store.act("createConversation");
  await chat.closeSidebar.click();
  await chat.openSidebar.focus();
  await page.keyboard.press("Enter");
  await expect(chat.sidebar).toBeVisible();
  await expect.poll(() => holdsFocus(chat.sidebar)).toBe(true);
  expect(await tabOutside(page, '[data-testid="sidebar"]', '[data-testid="chat-workspace"]')).toEqual([]);

  // Escape in the rename field ends the rename only.
  await chat.rows.first().hover();
  await chat.rows.first().getByTitle(chat.t.rename, { exact: true }).click();
  await expect(chat.renameField).toBeFocused();
  await page.keyboard.press("Escape");
  await expect(chat.renameField).toHaveCount(0);
  await expect(chat.sidebar).toBeVisible();

  await page.keyboard.press("Escape");
  await expect(chat.sidebar).toHaveCount(0);
  await expect(chat.openSidebar).toBeFocused();
});
