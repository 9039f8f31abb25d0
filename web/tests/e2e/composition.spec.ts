// An Escape that belongs to an input method's composition drops the candidate only: the field
// it was typed in stays open, and so does the layer around it.
import type { Locator, Page } from "@playwright/test";
import { expect, test, type AppStore } from "./fixtures";
import { ChatPage } from "./pages/ChatPage";
import { ConversationPage } from "./pages/ConversationPage";
import { SettingsPanel } from "./pages/SettingsPanel";
import { cancelCompositionWithEscape } from "./support/keys";
import { conversationWith } from "./support/languageCases";
import { startSignedIn } from "./support/signedIn";

interface Place {
  name: string;
  /** Opens the place; its field, and whether the page holds it open (a leaving fade still shows it). */
  open: (page: Page, store: AppStore, chat: ChatPage, view: ConversationPage) => Promise<{ field: Locator; isOpen: () => Promise<boolean> }>;
}

const PLACES: Place[] = [
  {
    name: "the message editor",
    async open(_, __, ___, view) {
      await (await view.action(view.rows.first(), view.t.editMessage)).click();
      // The row offers copy again as soon as the editor closes.
      return { field: view.editor, isOpen: async () => (await view.rows.first().getByTitle(view.t.copy, { exact: true }).count()) === 0 };
    },
  },
  {
    name: "the rename field",
    async open(_, __, chat) {
      await chat.rows.first().hover();
      await chat.rows.first().getByTitle(chat.t.rename, { exact: true }).click();
      return { field: chat.renameField, isOpen: async () => (await chat.renameField.count()) === 1 };
    },
  },
  {
    name: "the settings panel",
    async open(page, store, chat) {
      await chat.settings.click();
      return { field: new SettingsPanel(page, chat.t).displayName, isOpen: () => store.read("isSettingsOpen") };
    },
  },
];

for (const { name, open } of PLACES) {
  test(`an Escape within a composition leaves ${name} open; a plain Escape closes it`, async ({ page, store }) => {
    const chat = await startSignedIn(page, store);
    await conversationWith(store, "hello");
    const { field, isOpen } = await open(page, store, chat, new ConversationPage(page));
    await field.fill("مرحبا");
    await cancelCompositionWithEscape(field);
    expect(await isOpen()).toBe(true);
    await expect(field).toHaveValue("مرحبا");
    await field.press("Escape");
    await expect.poll(isOpen).toBe(false);
  });
}
