// The conversation view and its composer in Chromium, each case in English and in Arabic: the
// welcome screen, sending, the composer's field and files, and the automatic scrolling.
import type { Locator, Page } from "@playwright/test";
import { FIRST_SHOWN, MORE_SHOWN } from "../../hooks/useMessageWindow";
import { SEND_REPLY } from "../../lib/replyFlow";
import { expect, test } from "./fixtures";
import { ConversationPage } from "./pages/ConversationPage";
import { startSignedIn } from "./support/signedIn";
import { en } from "../../i18n/translations";
import { confirmCompositionWithEnter } from "./support/keys";
import { conversationWith, inBothLanguages } from "./support/languageCases";

/** A text long enough that a few messages of it overflow the view. */
const LONG = Array.from({ length: 12 }, (_, i) => `Line ${i + 1} of a long message.`).join("\n\n");

const height = (field: Locator) => field.evaluate((e) => e.getBoundingClientRect().height);

/** A file for the picker: name, media type (empty for none reported) and size in bytes. */
const file = (name: string, mimeType: string, size: number) => ({ name, mimeType, buffer: Buffer.alloc(size, 65) });

/** Waits until the list shows `rows` messages and the scroll area rests at its end. */
async function settledAtEnd(area: Locator, rows: number): Promise<void> {
  await expect(area.getByTestId("message-row")).toHaveCount(rows);
  await expect
    .poll(() => area.evaluate((e) => Math.abs(e.scrollHeight - e.clientHeight - e.scrollTop) < 1))
    .toBe(true);
}

/** Scrolls up to `top` as a reader would arrive there; resolves to where the first drawn row then stands on the screen. */
const scrollUpTo = (area: Locator, top: number) =>
  area.evaluate((element, to) => {
    element.scrollTop = to;
    return element.querySelector('[data-testid="message-row"]')!.getBoundingClientRect().top;
  }, top);

/** Records the scroll area's scroll events from now on; `count()` reads how many came. */
async function watchScrolling(page: Page) {
  await page.evaluate(() => {
    const w = window as unknown as { scrolls: number };
    w.scrolls = 0;
    document.querySelector('[data-testid="scroll-area"]')!.addEventListener("scroll", () => w.scrolls++);
  });
  return { count: () => page.evaluate(() => (window as unknown as { scrolls: number }).scrolls) };
}

inBothLanguages("welcome screen", [
  {
    name: "greets by the hour at render, with the user's name or User",
    clock: true,
    async run({ page, store, view, lang: { t } }) {
      await expect(view.welcome).toBeVisible();
      const cases: [number, number, string, string][] = [
        [11, 59, "Sara", t.goodMorning],
        [12, 0, "Sara", t.goodAfternoon],
        [17, 59, "Sara", t.goodAfternoon],
        [18, 0, "", t.goodEvening],
        [0, 30, "Sara", t.goodMorning],
      ];
      for (const [hour, minute, name, greeting] of cases) {
        await page.clock.setSystemTime(new Date(2026, 0, 5, hour, minute));
        // The greeting is worked out when the screen renders: a change of name renders it.
        await store.act("updateProfile", { name: `${name} ` });
        await store.act("updateProfile", { name });
        await expect(view.greeting).toHaveText(`${greeting}, ${name || "User"}!`);
      }
    },
  },
  {
    name: "a card sends its description into a new conversation, answered at once",
    async run({ page, store, chat, view, lang: { code, t } }) {
      await expect(view.cards).toHaveText(
        [
          [t.writeCode, t.writeCodeDesc],
          [t.learnSomething, t.learnSomethingDesc],
          [t.brainstormIdeas, t.brainstormIdeasDesc],
          [t.draftContent, t.draftContentDesc],
          [t.translateText, t.translateTextDesc],
          [t.generateIdeas, t.generateIdeasDesc],
        ].map(([title, description]) => title + description),
      );
      await view.cards.first().click();
      await expect(view.welcome).toHaveCount(0);
      await expect(view.bubbles).toHaveText([t.writeCodeDesc, SEND_REPLY]);
      const [conversation] = await store.read("conversations");
      const title = Array.from(t.writeCodeDesc);
      expect(conversation.title).toBe(title.length > 40 ? `${title.slice(0, 40).join("")}...` : t.writeCodeDesc);
      expect(await chat.activeTitle()).toBe(conversation.title);
      if (code === "en") expect(conversation.title).toBe("Help me write a Python script for data a...");
      expect(await page.evaluate(() => document.activeElement?.tagName)).not.toBe("TEXTAREA");
    },
  },
  {
    name: "a double click on a card sends it once: the leaving welcome screen takes no second click",
    motion: true,
    async run({ store, view, lang: { t } }) {
      await view.cards.first().dblclick();
      await expect(view.bubbles).toHaveText([t.writeCodeDesc, SEND_REPLY]);
      expect((await store.read("conversations")).map((c) => c.messages.length)).toEqual([2]);
    },
  },
  {
    name: "the cards take one column below 640 px, two from 640 and three from 1024",
    async run({ page, store, view }) {
      await store.act("setSidebarOpen", false);
      // Layout places: a card under the pointer is lifted by its hover motion.
      const columns = () => view.cards.evaluateAll((cards) => new Set(cards.map((c) => (c.parentElement as HTMLElement).offsetLeft)).size);
      for (const [width, count] of [
        [1024, 3],
        [1023, 2],
        [640, 2],
        [639, 1],
      ]) {
        await page.setViewportSize({ width, height: 900 });
        await expect.poll(columns).toBe(count);
      }
    },
  },
]);

inBothLanguages("composer", [
  {
    name: "Enter sends the trimmed text and the field goes back to one row; blank text sends nothing",
    async run({ store, view, lang: { t } }) {
      await expect(view.send).toBeDisabled();
      const resting = await height(view.field);
      await view.sendText("   \n  ");
      expect(await store.read("conversations")).toEqual([]);
      await expect(view.field).toHaveValue("   \n  ");

      await view.field.fill("  hello  ");
      await expect(view.send).toBeEnabled();
      await view.field.press("Shift+Enter");
      await view.field.press("Shift+Enter");
      expect(await height(view.field)).toBeGreaterThan(resting);
      await view.field.press("Enter");
      await expect(view.bubbles).toHaveText(["hello", SEND_REPLY]);
      await expect(view.field).toHaveValue("");
      expect(await height(view.field)).toBe(resting);
      await expect(view.send).toBeDisabled();
      await expect(view.field).toHaveAttribute("placeholder", t.askPlaceholder);
    },
  },
  {
    name: "Shift+Enter grows the field up to 200 px, then it scrolls",
    async run({ view }) {
      await view.field.click();
      const heights: number[] = [];
      for (let line = 0; line < 12; line++) {
        await view.field.press("Shift+Enter");
        heights.push(await height(view.field));
      }
      expect(heights[1]).toBeGreaterThan(heights[0]);
      expect(Math.max(...heights)).toBe(200);
      expect(heights.at(-1)).toBe(200);
      expect(await view.field.evaluate((e) => e.scrollHeight > e.clientHeight)).toBe(true);
      await expect(view.field).toHaveValue("\n".repeat(12));
    },
  },
  {
    name: "an Enter that confirms an input method's composition does not send",
    async run({ page, store, view }) {
      await view.field.fill("سلام");
      await confirmCompositionWithEnter(view.field);
      expect(await store.read("conversations")).toEqual([]);
      await view.field.press("Enter");
      await expect(view.bubbles.first()).toHaveText("سلام");
      await expect(page.getByTestId("message-row")).toHaveCount(2);
    },
  },
  {
    name: "picked files become chips in order, twice for the same file, with kind and size; a remove button takes its own chip",
    async run({ view }) {
      const notes = file("notes.txt", "text/plain", 1536);
      await view.picker.setInputFiles([notes]);
      await view.picker.setInputFiles([notes, file("photo.png", "image/png", 512)]);
      await view.picker.setInputFiles([file("data.bin", "", 3_145_728)]);
      await expect(view.chips).toHaveText(["notes.txt1.5 KB", "notes.txt1.5 KB", "photo.png512 B", "data.bin3.0 MB"]);
      const icons = await view.chips.evaluateAll((chips) =>
        chips.map((chip) => (chip.querySelector("svg.lucide-image") ? "picture" : chip.querySelector("svg.lucide-file-text") ? "document" : "?")),
      );
      expect(icons).toEqual(["document", "document", "picture", "document"]);
      // The picker was cleared after each pick, so the same file could be picked again.
      expect(await view.picker.evaluate((input: HTMLInputElement) => input.value)).toBe("");
      await expect(view.picker).toHaveAttribute("accept", "image/*,.pdf,.doc,.docx,.txt,.csv,.json,.xlsx,.pptx");
      await expect(view.picker).toHaveAttribute("multiple", "");

      await view.chips.nth(1).getByTestId("attachment-remove").click();
      await expect(view.chips).toHaveText(["notes.txt1.5 KB", "photo.png512 B", "data.bin3.0 MB"]);
      await view.chips.first().getByTestId("attachment-remove").click();
      await expect(view.chips).toHaveText(["photo.png512 B", "data.bin3.0 MB"]);
    },
  },
  {
    name: "a double click on a remove button takes its own chip only: the leaving chip takes no second click",
    motion: true,
    async run({ view }) {
      await view.picker.setInputFiles([file("a.txt", "text/plain", 1), file("b.txt", "text/plain", 2), file("c.txt", "text/plain", 3)]);
      await expect(view.chips).toHaveCount(3);
      await view.chips.first().getByTestId("attachment-remove").dblclick();
      await expect(view.chips).toHaveText(["b.txt2 B", "c.txt3 B"]);
    },
  },
  {
    name: "files alone send an empty message; with text the message shows the text only; the chips go",
    async run({ store, view, chat }) {
      await view.picker.setInputFiles([file("a.pdf", "application/pdf", 10)]);
      await expect(view.send).toBeEnabled();
      await view.send.click();
      await expect(view.chips).toHaveCount(0);
      await expect(view.bubbles).toHaveText(["", SEND_REPLY]);
      expect((await store.read("conversations"))[0].title).toBe("");
      await expect(chat.rows).toHaveCount(1);

      await view.picker.setInputFiles([file("b.png", "image/png", 10)]);
      await view.sendText("with a picture");
      await expect(view.chips).toHaveCount(0);
      await expect(view.bubbles).toHaveText(["", SEND_REPLY, "with a picture", SEND_REPLY]);
    },
  },
  {
    name: "text and chips survive another conversation, the settings panel and the sidebar; Enter sends into the conversation now active",
    async run({ page, store, chat, view }) {
      const first = await conversationWith(store, "first");
      const second = await conversationWith(store, "second");
      await view.field.fill("carried over");
      await view.picker.setInputFiles([file("a.txt", "text/plain", 1)]);

      await chat.row("first").click();
      await page.keyboard.press("Control+,");
      await expect(page.getByTestId("settings-panel")).toBeVisible();
      await page.keyboard.press("Escape");
      await page.keyboard.press("Control+b");
      await expect(chat.sidebar).toHaveCount(0);
      await page.keyboard.press("Control+b");
      await expect(chat.sidebar).toBeVisible();

      await expect(view.field).toHaveValue("carried over");
      await expect(view.chips).toHaveCount(1);
      await view.field.press("Enter");
      const messages = async (id: string) =>
        (await store.read("conversations")).find((c) => c.id === id)!.messages.map((m) => m.content);
      expect(await messages(first)).toEqual(["first", "carried over", SEND_REPLY]);
      expect(await messages(second)).toEqual(["second"]);
    },
  },
  {
    name: "the voice button has its tooltip and does nothing",
    async run({ page, store, view, lang: { t } }) {
      await view.field.fill("kept");
      let dialogs = 0;
      page.on("dialog", () => dialogs++);
      await view.voice.click();
      await expect(view.voice).toHaveAttribute("title", t.voiceInput);
      expect(await store.read("conversations")).toEqual([]);
      await expect(view.field).toHaveValue("kept");
      await expect(view.send).toBeEnabled();
      expect(page.context().pages()).toHaveLength(1);
      expect(dialogs).toBe(0);
    },
  },
]);

inBothLanguages("conversation view", [
  {
    name: "the scroll-to-bottom button shows from 100 px up with more than 3 messages, on the right, and takes the view back",
    async run({ page, store, view }) {
      const distanceTo = (px: number) =>
        view.scrollArea.evaluate((area, d) => {
          area.scrollTop = area.scrollHeight - area.clientHeight - d;
        }, px);
      await conversationWith(store, LONG, LONG, LONG);
      await settledAtEnd(view.scrollArea, 3);
      await distanceTo(5000);
      await expect.poll(() => view.scrollArea.evaluate((area) => area.scrollTop)).toBe(0);
      await expect(view.scrollToBottom).toHaveCount(0);

      await store.act("addMessage", (await store.read("activeConversationId"))!, "assistant", LONG);
      await settledAtEnd(view.scrollArea, 4);
      for (const [distance, shown] of [
        [99, false],
        [100, true],
        [99, false],
        [400, true],
      ] as const) {
        await distanceTo(distance);
        await expect.poll(() => store.read("showScrollToBottom")).toBe(shown);
        await expect(view.scrollToBottom).toHaveCount(shown ? 1 : 0);
      }

      // The view's right edge in both reading directions, 7 rem above its bottom, over the messages.
      await expect(view.scrollToBottom).toHaveCSS("transform", "none");
      await expect(view.scrollToBottom).toHaveCSS("z-index", "10");
      const box = (await view.scrollToBottom.boundingBox())!;
      const frame = (await view.view.boundingBox())!;
      expect([box.x + box.width, box.y + box.height]).toEqual([frame.x + frame.width - 24, frame.y + frame.height - 112]);

      await view.scrollToBottom.click();
      await settledAtEnd(view.scrollArea, 4);
      await expect(view.scrollToBottom).toHaveCount(0);
    },
  },
  {
    name: "switching conversations brings the newest message into view smoothly, also when count and last text are alike",
    motion: true,
    async run({ page, store, chat, view }) {
      await conversationWith(store, "a", LONG, "b", LONG);
      await conversationWith(store, "c", LONG, "d", LONG);
      await conversationWith(store, "e", LONG, "f", LONG, "g");
      for (const [title, rows] of [
        ["a", 4],
        ["c", 4],
        ["e", 5],
      ] as const) {
        // To the top, and its scroll event (sent with the next frame) is over before the watch.
        await view.scrollArea.evaluate(
          (area) =>
            new Promise((resolve) => {
              if (area.scrollTop === 0) return resolve(null);
              area.addEventListener("scroll", resolve, { once: true });
              area.scrollTop = 0;
            }),
        );
        const scrolling = await watchScrolling(page);
        await chat.row(title).click();
        await expect(view.bubbles.first()).toHaveText(title);
        await settledAtEnd(view.scrollArea, rows);
        // Smoothly: in steps, where a jump is one scroll event.
        expect(await scrolling.count(), title).toBeGreaterThan(1);
      }
    },
  },
  {
    name: "a long conversation draws its newest messages, and earlier ones in place as the reader scrolls up to them",
    async run({ page, store, chat, view }) {
      const count = FIRST_SHOWN + 2 * MORE_SHOWN + 5;
      const texts = Array.from({ length: count }, (_, i) => `Message ${i}`);
      // Written while another conversation shows, then opened.
      await conversationWith(store, "elsewhere");
      const id = await store.act("createConversation");
      await store.act("setActiveConversation", (await store.read("conversations"))[1].id);
      for (const [i, text] of texts.entries()) await store.act("addMessage", id, i % 2 ? "assistant" : "user", text);
      await chat.row("Message 0").click();
      await settledAtEnd(view.scrollArea, FIRST_SHOWN);
      await expect(view.bubbles.last()).toHaveText(`Message ${count - 1}`);
      await expect(view.bubbles.first()).toHaveText(`Message ${count - FIRST_SHOWN}`);

      // Within a screen of the top, on the way up: earlier messages come above, and what the
      // reader sees stays where it was.
      const firstDrawn = view.bubbles.first();
      const before = await scrollUpTo(view.scrollArea, 200);
      await expect(view.rows).toHaveCount(FIRST_SHOWN + MORE_SHOWN);
      const row = view.rows.filter({ hasText: `Message ${count - FIRST_SHOWN}` });
      expect(Math.abs((await row.boundingBox())!.y - before)).toBeLessThan(1);
      await expect(firstDrawn).toHaveText(`Message ${count - FIRST_SHOWN - MORE_SHOWN}`);

      // Up to the very first message.
      await expect
        .poll(async () => {
          await view.scrollArea.evaluate((element) => (element.scrollTop = 0));
          return view.rows.count();
        })
        .toBe(count);
      await expect(view.bubbles.first()).toHaveText("Message 0");

      // A send keeps every drawn row; another conversation and back draws the newest again.
      await view.sendText("one more");
      await expect(view.rows).toHaveCount(count + 2);
      await chat.row("elsewhere").click();
      await chat.row("Message 0").click();
      await expect(view.rows).toHaveCount(FIRST_SHOWN);
      expect(await store.read("activeConversationId")).toBe(id);
      await expect(page.getByTestId("message-end")).toBeInViewport();
    },
  },
  {
    name: "the typing indicator shows while a reply is on its way, unless a message is streaming",
    async run({ store, view }) {
      const id = await conversationWith(store, "question");
      await expect(view.typing).toHaveCount(0);
      await store.act("setIsTyping", true);
      await expect(view.typing).toBeVisible();
      await expect(view.typing.locator(".typing-dot")).toHaveCount(3);
      await expect(view.typing.getByAltText("AI")).toBeVisible();
      await store.act("setIsTyping", false);
      await expect(view.typing).toHaveCount(0);

      await store.act("streamAIResponse", id, "x".repeat(4000));
      await expect(view.stop).toBeVisible();
      await expect(view.rows).toHaveCount(2);
      await expect(view.typing).toHaveCount(0);
      await view.stop.click();
    },
  },
]);

test("with reduced motion, nothing moves on its own: still typing dots, rows without entrance, one jump to a new message", async ({
  page,
  store,
}) => {
  await startSignedIn(page, store);
  const view = new ConversationPage(page, en);
  const id = await conversationWith(store, LONG, LONG, LONG);
  await settledAtEnd(view.scrollArea, 3);
  // The scroll event of that last scroll is sent with a coming frame: over before the watch.
  await page.evaluate(async () => {
    for (let i = 0; i < 2; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
  });

  const scrolling = await watchScrolling(page);
  await store.act("addMessage", id, "assistant", LONG);
  await settledAtEnd(view.scrollArea, 4);
  // The jump's scroll event comes with a frame after the view is at its end; then no other.
  await expect.poll(() => scrolling.count()).toBe(1);
  await page.evaluate(async () => {
    for (let i = 0; i < 2; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
  });
  expect(await scrolling.count()).toBe(1);
  await expect(view.rows.last()).toHaveCSS("animation-name", "none");

  await store.act("setIsTyping", true);
  const dot = view.typing.locator(".typing-dot").first();
  await expect(dot).toHaveCSS("animation-name", "none");
  // The same page once the system allows motion again.
  await page.emulateMedia({ reducedMotion: "no-preference" });
  await expect(dot).toHaveCSS("animation-name", "typing");
});
