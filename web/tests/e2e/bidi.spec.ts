// A user's own text reads in its own direction, whatever the interface's: the fields that take
// it follow what is typed, and the places that show it beside interface text isolate it.
import type { Locator, Page } from "@playwright/test";
import { expect, test } from "./fixtures";
import type { ChatPage } from "./pages/ChatPage";
import { ConversationPage } from "./pages/ConversationPage";
import { SettingsPanel } from "./pages/SettingsPanel";
import { drawn } from "./support/glyphs";
import { conversationWith } from "./support/languageCases";
import { LANGUAGES } from "./support/languages";
import { startSignedIn } from "./support/signedIn";

const direction = (element: Locator) => element.evaluate((node) => getComputedStyle(node).direction);

interface Field {
  name: string;
  open: (page: Page, chat: ChatPage, view: ConversationPage) => Promise<Locator>;
}

const FIELDS: Field[] = [
  { name: "the composer", open: async (_, __, view) => view.field },
  { name: "the sidebar search", open: async (_, chat) => chat.search },
  {
    name: "the rename field",
    async open(_, chat) {
      await chat.rows.first().hover();
      await chat.rows.first().getByTitle(chat.t.rename, { exact: true }).click();
      return chat.renameField;
    },
  },
  {
    name: "the message editor",
    async open(_, __, view) {
      await (await view.action(view.rows.first(), view.t.editMessage)).click();
      return view.editor;
    },
  },
  {
    name: "the profile's name field",
    async open(page, chat) {
      await chat.settings.click();
      return new SettingsPanel(page, chat.t).displayName;
    },
  },
  {
    name: "the profile's e-mail field",
    async open(page, chat) {
      await chat.settings.click();
      return new SettingsPanel(page, chat.t).email;
    },
  },
];

// Text in the other script than the interface's, ending in a neutral character.
const TYPED = { en: ["مرحبا؟", "rtl"], ar: ["What is React?", "ltr"] } as const;

for (const lang of LANGUAGES) {
  for (const field of FIELDS) {
    test(`[${lang.code}] ${field.name} takes the direction of the text typed into it`, async ({ page, store }) => {
      const chat = await startSignedIn(page, store, lang);
      const view = new ConversationPage(page, lang.t);
      // A message in the interface's script: the editor does not take its direction from it.
      await conversationWith(store, lang.code === "ar" ? "مرحبا" : "hello");
      const input = await field.open(page, chat, view);
      const [text, dir] = TYPED[lang.code];
      await input.fill(text);
      expect(await direction(input)).toBe(dir);
    });
  }
}

// An empty field reads as its placeholder does: in the interface's direction.
for (const lang of LANGUAGES) {
  test(`[${lang.code}] the empty composer and search read from the layout's start, also once emptied again`, async ({ page, store }) => {
    const chat = await startSignedIn(page, store, lang);
    const view = new ConversationPage(page, lang.t);
    for (const field of [view.field, chat.search]) {
      expect(await direction(field)).toBe(lang.dir);
      await field.fill(TYPED[lang.code][0]);
      expect(await direction(field)).toBe(TYPED[lang.code][1]);
      await field.fill("");
      expect(await direction(field)).toBe(lang.dir);
    }
  });
}

test("[ar] an English title keeps its question mark and its ellipsis at its end in the sidebar", async ({ page, store }) => {
  const lang = LANGUAGES[1];
  const chat = await startSignedIn(page, store, lang);
  await conversationWith(store, "What is React?");
  await conversationWith(store, "Explain the difference between let and const in JavaScript");
  const [long, short] = await chat.rowTitles.all();
  await expect(short).toHaveText("What is React?");
  const title = await drawn(short);
  expect(title.last).toBeGreaterThan(title.first);
  await expect(long).toHaveText("Explain the difference between let and c...");
  const cut = await drawn(long);
  expect(cut.last).toBeGreaterThan(cut.first);
});

test("each line of a message reads in its own direction: the one in the other script keeps its mark at its end", async ({ page, store }) => {
  const [lang] = LANGUAGES;
  await startSignedIn(page, store, lang);
  const view = new ConversationPage(page, lang.t);
  // The first line sets the bubble's direction; the second, in the other script, ends in a
  // neutral mark that its own direction puts at its end: left of an Arabic word, right of an English one.
  await conversationWith(store, "What is React?\nمرحبا!");
  await expect(view.bubbles.first()).toHaveText(/^What is React\?/);
  const arabic = await drawn(view.bubbles.first(), "مرحبا!");
  expect(arabic.last).toBeLessThan(arabic.first);
  await conversationWith(store, "مرحبا!\nWhat is React?");
  await expect(view.bubbles.first()).toHaveText(/^مرحبا!/);
  const english = await drawn(view.bubbles.first(), "What is React?");
  expect(english.last).toBeGreaterThan(english.first);
});
