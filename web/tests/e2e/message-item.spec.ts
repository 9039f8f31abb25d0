// Each message row in Chromium, each case in English and in Arabic: its actions (copy, good
// and bad, regenerate), the editor, a stopped stream, and assistant replies drawn as Markdown.
import { REGENERATED_REPLY } from "../../store";
import { expect } from "./fixtures";
import { conversationWith, inBothLanguages } from "./support/languageCases";

const MARKDOWN = "Use **bold** and `code`:\n\n```py\nprint(1)\n```";

inBothLanguages("message item", [
  {
    name: "rows pack the user to the end and the assistant to the start; user text keeps its lines and spaces",
    async run({ page, store, view, lang: { dir } }) {
      await conversationWith(store, "two  spaces\nand a line", MARKDOWN);
      const [user, assistant] = [view.rows.nth(0), view.rows.nth(1)];
      await expect(user).toHaveCSS("justify-content", "flex-end");
      await expect(assistant).toHaveCSS("justify-content", "flex-start");
      // The user's row packs to the right in English and to the left in Arabic.
      const userBubble = (await user.getByTestId("message-bubble").boundingBox())!;
      const main = (await page.getByTestId("message-list").boundingBox())!;
      const side = dir === "ltr" ? main.x + main.width - (userBubble.x + userBubble.width) : userBubble.x - main.x;
      expect(side).toBeLessThan(80);
      expect(await user.getByTestId("message-bubble").innerText()).toBe("two  spaces\nand a line");
      await expect(assistant.getByAltText("AI")).toBeVisible();
      // The same kind of text from the assistant is Markdown.
      await expect(assistant.locator("strong")).toHaveText("bold");
      await expect(assistant.locator("p code")).toHaveText("code");
    },
  },
  {
    name: "the actions show on hover with the English time; copy ticks until 2 s after the last of two clicks",
    clock: true,
    async run({ page, store, view, lang: { t } }) {
      await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
      await page.clock.setSystemTime(new Date(2026, 0, 5, 15, 7));
      await conversationWith(store, "question", MARKDOWN);
      const assistant = view.rows.nth(1);
      const actions = assistant.getByTestId("message-actions");
      await expect(actions).toHaveCSS("opacity", "0");
      const copy = await view.action(assistant, t.copy);
      await expect(actions).toHaveCSS("opacity", "1");
      await expect(actions).toContainText("3:07 PM");

      // From here the page's timers wait for the test.
      await page.clock.pauseAt(new Date(2026, 0, 5, 15, 8));
      const tick = assistant.locator("svg.lucide-check");
      await copy.click();
      await expect(tick).toHaveCSS("color", "rgb(34, 197, 94)");
      // The Markdown source, asterisks and back-ticks included.
      expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(MARKDOWN);
      await page.clock.runFor(1000);
      // The second write lands before the clock moves on: a write that completed only after the
      // first timer would start a tick of its own.
      await page.evaluate(() => navigator.clipboard.writeText("elsewhere"));
      await copy.click();
      await expect.poll(() => page.evaluate(() => navigator.clipboard.readText())).toBe(MARKDOWN);
      // The second copy keeps its tick for its own 2 s, past the first copy's.
      await page.clock.runFor(1000);
      await expect(tick).toBeVisible();
      await page.clock.runFor(999);
      await expect(tick).toBeVisible();
      await page.clock.runFor(1);
      await expect(tick).toHaveCount(0);

      // On a user row the tick is the lighter green; the text goes as typed.
      const user = view.rows.nth(0);
      await (await view.action(user, t.copy)).click();
      await expect(user.locator("svg.lucide-check")).toHaveCSS("color", "rgb(74, 222, 128)");
      expect(await page.evaluate(() => navigator.clipboard.readText())).toBe("question");
    },
  },
  {
    name: "a refused clipboard write shows no tick",
    async run({ page, store, view, lang: { t } }) {
      await conversationWith(store, "question", "answer");
      await page.evaluate(() => {
        navigator.clipboard.writeText = () => Promise.reject(new DOMException("Document is not focused.", "NotAllowedError"));
      });
      const copy = await view.action(view.rows.nth(1), t.copy);
      await copy.click();
      await copy.click();
      await expect(view.rows.nth(1).locator("svg.lucide-copy")).toBeVisible();
      await expect(view.rows.locator("svg.lucide-check")).toHaveCount(0);
    },
  },
  {
    name: "good and bad toggle, one at a time",
    async run({ store, view, lang: { t } }) {
      await conversationWith(store, "question", "answer");
      const row = view.rows.nth(1);
      const good = await view.action(row, t.good);
      const bad = row.getByTitle(t.bad, { exact: true });
      const marks = async () => ({
        good: await good.locator("svg").getAttribute("fill"),
        bad: await bad.locator("svg").getAttribute("fill"),
      });
      await good.click();
      expect(await marks()).toEqual({ good: "currentColor", bad: "none" });
      await expect(good.locator("svg")).toHaveCSS("color", "rgb(34, 197, 94)");
      await good.click();
      expect(await marks()).toEqual({ good: "none", bad: "none" });
      await good.click();
      await bad.click();
      expect(await marks()).toEqual({ good: "none", bad: "currentColor" });
      await expect(bad.locator("svg")).toHaveCSS("color", "rgb(239, 68, 68)");
    },
  },
  {
    name: "regenerate is offered on the last message only when the assistant wrote it, and waits for a reply",
    async run({ store, view, lang: { t } }) {
      const id = await conversationWith(store, "one", "first answer", "two", "second answer");
      const regenerate = view.rows.getByTitle(t.regenerate, { exact: true });
      await expect(regenerate).toHaveCount(1);
      await view.rows.nth(3).hover();
      await expect(view.rows.nth(3).getByTitle(t.regenerate, { exact: true })).toBeVisible();

      await store.act("setIsTyping", true);
      await expect(regenerate).toBeDisabled();
      await expect(regenerate).toHaveCSS("opacity", "0.5");
      await expect(view.rows.getByTitle(t.editMessage, { exact: true })).toHaveCount(2);
      for (const edit of await view.rows.getByTitle(t.editMessage, { exact: true }).all()) await expect(edit).toBeDisabled();
      await store.act("setIsTyping", false);

      await regenerate.click();
      await expect(view.bubbles).toHaveText(["one", "first answer", "two", REGENERATED_REPLY]);
      await expect(regenerate).toHaveCount(1);

      await store.act("addMessage", id, "user", "three");
      await expect(view.rows).toHaveCount(5);
      await expect(regenerate).toHaveCount(0);
    },
  },
  {
    name: "saving an edit keeps what came before the message and answers again",
    async run({ page, store, view, lang: { t } }) {
      for (const [position, expected] of [
        [0, ["changed", REGENERATED_REPLY]],
        [2, ["one", "first answer", "changed", REGENERATED_REPLY]],
      ] as const) {
        const id = await conversationWith(store, "one", "first answer", "two", "second answer");
        const row = view.rows.nth(position);
        await (await view.action(row, t.editMessage)).click();
        await expect(view.editor).toBeFocused();
        await expect(view.editor).toHaveValue(position ? "two" : "one");
        await view.editor.fill("  changed  ");
        await view.editor.press("Enter");
        await expect(view.editor).toHaveCount(0);
        await expect(view.bubbles).toHaveText([...expected]);
        const conversation = (await store.read("conversations")).find((c) => c.id === id)!;
        // The message keeps its identity and the conversation its title.
        expect(conversation.title).toBe("one");
        await expect(page.getByTestId("message-row")).toHaveCount(expected.length);
      }
    },
  },
  {
    name: "an unchanged save closes the editor; Escape and Cancel discard; blank text cannot be saved",
    async run({ store, view, lang: { t } }) {
      await conversationWith(store, "one", "first answer", "two", "second answer");
      const row = view.rows.nth(0);
      const open = async () => (await view.action(row, t.editMessage)).click();

      await open();
      await view.editor.press("Enter");
      await expect(view.editor).toHaveCount(0);
      await expect(view.bubbles).toHaveText(["one", "first answer", "two", "second answer"]);

      await open();
      await view.editor.fill("discarded");
      await view.editor.press("Shift+Enter");
      await expect(view.editor).toHaveValue("discarded\n");
      await view.editor.press("Escape");
      await expect(view.editor).toHaveCount(0);
      await expect(view.bubbles.first()).toHaveText("one");
      await open();
      await expect(view.editor).toHaveValue("one");

      await view.editor.fill("   ");
      const save = row.getByTitle(t.saveEdit, { exact: true });
      await expect(save).toBeDisabled();
      await view.editor.press("Enter");
      await expect(view.editor).toBeVisible();
      await row.getByTitle(t.cancelEdit, { exact: true }).click();
      await expect(view.editor).toHaveCount(0);
      await expect(view.bubbles).toHaveText(["one", "first answer", "two", "second answer"]);
      // While editing, the row offers neither copy nor edit.
      await open();
      await expect(row.getByTitle(t.copy, { exact: true })).toHaveCount(0);
      await expect(row.getByTitle(t.editMessage, { exact: true })).toHaveCount(0);
    },
  },
  {
    name: "stop during a stream keeps the revealed text and brings back the send button and the actions",
    async run({ store, view, lang: { t } }) {
      const id = await conversationWith(store, "question");
      await store.act("streamAIResponse", id, "word ".repeat(1000));
      const reply = view.rows.nth(1);
      await expect(reply.locator(".streaming-cursor")).toHaveCount(1);
      await expect(reply.getByTitle(t.copy, { exact: true })).toHaveCount(0);
      await expect(view.send).toHaveCount(0);
      await expect.poll(async () => (await store.read("conversations"))[0].messages[1].content.length).toBeGreaterThan(20);

      await view.stop.click();
      const stopped = (await store.read("conversations"))[0].messages[1];
      expect(stopped.isStreaming).toBe(false);
      expect(stopped.content.length).toBeLessThan(5000);
      expect(await store.read("isTyping")).toBe(false);
      await expect(view.send).toBeVisible();
      await expect(reply.locator(".streaming-cursor")).toHaveCount(0);
      await expect(reply.getByTitle(t.copy, { exact: true })).toHaveCount(1);
      await expect(reply.getByTitle(t.regenerate, { exact: true })).toHaveCount(1);
      // Nothing more arrives.
      await expect.poll(async () => (await store.read("conversations"))[0].messages[1].content).toBe(stopped.content);
      expect(await reply.getByTestId("message-bubble").innerText()).toBe(stopped.content.trim());
    },
  },
  {
    name: "a reply is drawn as Markdown: a py fence in One Dark colours, a javascript: link that opens nothing",
    async run({ page, store, view }) {
      await conversationWith(store, "show me", "```py\ndef greet():\n    return 'hi'\n```\n\n[run](javascript:window.pwned=1) or [site](https://example.com)");
      const reply = view.rows.nth(1);
      await expect(reply.locator("code span.token").getByText("def", { exact: true })).toHaveCSS("color", "rgb(198, 120, 221)");
      await expect(reply.locator("code").filter({ hasText: "def greet" })).toHaveText("def greet():\n    return 'hi'");
      const unsafe = reply.getByRole("link", { name: "run" });
      await expect(unsafe).toHaveAttribute("href", "");
      const before = page.url();
      await unsafe.click();
      await expect(reply.getByRole("link", { name: "site" })).toHaveAttribute("target", "_blank");
      expect(page.context().pages()).toHaveLength(1);
      expect(page.url()).toBe(before);
      expect(await page.evaluate(() => (window as unknown as { pwned?: number }).pwned)).toBeUndefined();
    },
  },
]);
