// A reply reads block by block in the direction it was written in, in either interface
// language: measured where the glyphs are drawn, not only which attributes are set.
import type { Locator, Page } from "@playwright/test";
import { expect, test } from "./fixtures";
import { drawn } from "./support/glyphs";
import { conversationWith, inBothLanguages } from "./support/languageCases";
import { signInThroughStore } from "./support/signedIn";

const reply = (view: { rows: Locator }) => view.rows.last().getByTestId("message-bubble");

/** The first is drawn to the right of the second. */
const rightOf = async (a: Promise<{ left: number }>, b: Promise<{ left: number }>) => expect((await a).left).toBeGreaterThan((await b).left);

inBothLanguages("reply direction", [
  {
    name: "an Arabic paragraph and heading after an English first line read right to left, the colon at their left end",
    async run({ store, view }) {
      await conversationWith(store, "q", "Here is the plan.\n\n## الخطوات التالية:\n\nاتبع هذه الخطوات بالترتيب:");
      const bubble = reply(view);
      for (const block of [bubble.locator("h2"), bubble.locator("p").last()]) {
        const text = await drawn(block);
        expect(text.last, "the colon ends the line on the left").toBeLessThan(text.first);
      }
      const english = await drawn(bubble.locator("p").first());
      expect(english.last).toBeGreaterThan(english.first);
    },
  },
  {
    name: "a paragraph of mostly Arabic that starts with an English word reads right to left; mostly English with one Arabic word left to right",
    async run({ store, view }) {
      await conversationWith(store, "q", "React مكتبة لبناء الواجهات.\n\nThe word مرحبا means hello.");
      const [arabic, english] = [reply(view).locator("p").first(), reply(view).locator("p").last()];
      await rightOf(drawn(arabic, "React"), drawn(arabic, "مكتبة"));
      await rightOf(drawn(english, "hello."), drawn(english, "The"));
    },
  },
  {
    name: "inline code, a version number and an address keep their place and the full stop stays at the sentence's end",
    async run({ store, view }) {
      await conversationWith(store, "q", "ثبّت الإصدار `2.50.1` ثم أعد التشغيل.\n\nحدّث إلى 2.50.1، ثم زر https://example.com/docs للتفاصيل.");
      const [first, second] = [reply(view).locator("p").first(), reply(view).locator("p").last()];
      const code = first.locator("code");
      // Right to left: the verb, the code, then the rest; the full stop last, leftmost.
      await rightOf(drawn(first, "الإصدار"), drawn(code));
      await rightOf(drawn(code), drawn(first, "ثم"));
      const stop = await drawn(first, "التشغيل.");
      expect(stop.last).toBeLessThan(stop.first);
      const version = await drawn(second, "2.50.1");
      expect(version.last, "the version reads left to right").toBeGreaterThan(version.first);
      // The comma follows the version: to its left, not inside it.
      expect((await drawn(second, "،")).right).toBeLessThanOrEqual(version.left + 1);
      const link = second.getByRole("link");
      const address = await drawn(link);
      expect(address.last).toBeGreaterThan(address.first);
      await rightOf(drawn(second, "زر"), drawn(link));
      await rightOf(drawn(link), drawn(second, "للتفاصيل."));
    },
  },
  {
    name: "a right-to-left numbered and nested list has its markers and indent on the right",
    async run({ store, view }) {
      await conversationWith(store, "q", "1. الخطوة الأولى\n2. الخطوة الثانية\n   - تفصيل أول\n   - تفصيل ثان");
      const bubble = reply(view);
      const [item, nested] = [bubble.locator("ol > li").first(), bubble.locator("ul > li").first()];
      const itemBox = (await item.boundingBox())!;
      const text = await drawn(item);
      // The number stands between the text and the item's right edge.
      expect(itemBox.x + itemBox.width - text.right).toBeGreaterThan(8);
      expect((await drawn(nested)).right, "the nested list is indented from the right").toBeLessThan(text.right - 8);
    },
  },
  {
    name: "a mostly Arabic table has its first column on the right, each cell in its own direction",
    async run({ store, view }) {
      await conversationWith(store, "q", "| الأداة | الوصف |\n|---|---|\n| React | مكتبة واجهات |\n| Vite | أداة بناء |");
      const headers = reply(view).locator("th");
      await rightOf(drawn(headers.first()), drawn(headers.last()));
      const cell = reply(view).locator("td").first();
      await expect(cell).toHaveText("React");
      const box = (await cell.boundingBox())!;
      // The English cell starts at its own left.
      expect((await drawn(cell)).left - box.x).toBeLessThan(16);
    },
  },
  {
    name: "a code block inside an Arabic list item reads left to right and copies exactly its text",
    async run({ page, store, view, lang: { t } }) {
      await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
      await conversationWith(store, "q", "- مثال على الكود:\n\n  ```js\n  const x = 1; // ok\n  ```");
      const code = reply(view).locator("li code").last();
      await expect(code).toHaveText("const x = 1; // ok");
      await rightOf(drawn(code, "// ok"), drawn(code, "const"));
      await reply(view).getByRole("button", { name: t.copy }).click();
      expect(await page.evaluate(() => navigator.clipboard.readText())).toBe("const x = 1; // ok");
    },
  },
  {
    name: "inline and display math in an Arabic sentence are drawn by KaTeX left to right; a broken formula shows its source",
    async run({ store, view }) {
      await conversationWith(store, "q", "المساحة \\(a + b\\) تقريبا.\n\n$$\nx = y\n$$\n\nخطأ $\\frac{1}{$ هنا");
      const bubble = reply(view);
      const [inline, display] = [bubble.locator("span.reply-math .katex-html"), bubble.locator("div.reply-math .katex-html")];
      await expect(inline).toBeVisible();
      // The formula's glyphs left to right; the formula between the words around it.
      await rightOf(drawn(inline, "b"), drawn(inline, "a"));
      const sentence = bubble.locator("p").first();
      await rightOf(drawn(sentence, "المساحة"), drawn(inline, "a"));
      await rightOf(drawn(inline, "b"), drawn(sentence, "تقريبا."));
      await rightOf(drawn(display, "y"), drawn(display, "x"));
      // KaTeX's own fonts, from the bundle.
      await expect
        .poll(() => inline.evaluate(() => [...document.fonts].some((font) => font.family.includes("KaTeX_Math") && font.status === "loaded")))
        .toBe(true);
      const source = bubble.locator("code", { hasText: "\\frac{1}{" });
      await expect(source).toBeVisible();
      const broken = await drawn(source);
      expect(broken.last, "the source reads left to right").toBeGreaterThan(broken.first);
      await expect(bubble.locator(".katex-error")).toHaveCount(0);
    },
  },
  {
    name: "a block with no letters of its own follows the block before it, and the interface without one",
    async run({ store, view, lang }) {
      await conversationWith(store, "q", "`npm install`\n\nمرحبا بك\n\n42");
      const paragraphs = reply(view).locator("p");
      await expect(paragraphs.first()).toHaveAttribute("dir", lang.dir);
      await expect(paragraphs.last()).toHaveAttribute("dir", "rtl");
      // Right to left, a paragraph starts at the right: its number stands at the bubble's right.
      const [number, box] = [await drawn(paragraphs.last()), (await paragraphs.last().boundingBox())!];
      expect(box.x + box.width - number.right).toBeLessThan(2);
    },
  },
  {
    name: "the message's Text direction switches every block, kept with the message, and back to Auto",
    async run({ store, view, lang: { t } }) {
      const id = await conversationWith(store, "q", "Hello world.\n\nمرحبا بالعالم.");
      const bubble = reply(view);
      const [english, arabic] = [bubble.locator("p").first(), bubble.locator("p").last()];
      const open = async () => (await view.action(view.rows.last(), t.textDirection)).click();
      const choose = async (label: string) => {
        await open();
        await view.page.getByRole("menuitemradio", { name: label }).click();
      };
      // By keyboard: the menu opens on Auto, the next item is Right to left.
      await open();
      await expect(view.page.getByRole("menuitemradio", { name: t.directionAuto })).toBeFocused();
      await view.page.keyboard.press("ArrowDown");
      await view.page.keyboard.press("Enter");
      await expect(view.page.getByRole("menu")).toHaveCount(0);
      // Right to left, the English sentence's full stop goes to its left end; the Arabic one keeps its own.
      await expect.poll(async () => (await drawn(english, "world.")).last < (await drawn(english, "Hello")).first).toBe(true);
      const messages = (await store.read("conversations")).find((c) => c.id === id)!.messages;
      expect(messages[1].direction).toBe("rtl");
      await choose(t.directionLtr);
      await expect.poll(async () => {
        const text = await drawn(arabic);
        return text.last > text.first;
      }).toBe(true);
      await choose(t.directionAuto);
      await expect(english).toHaveAttribute("dir", "ltr");
      await expect(arabic).toHaveAttribute("dir", "rtl");
      const restored = (await store.read("conversations")).find((c) => c.id === id)!.messages[1];
      expect(restored).not.toHaveProperty("direction");
    },
  },
  {
    name: "a sidebar title reads in the direction of most of its letters, not of its first",
    async run({ store, chat }) {
      await conversationWith(store, "React مكتبة رائعة؟");
      const title = chat.rowTitles.first();
      await expect(title).toHaveText("React مكتبة رائعة؟");
      await rightOf(drawn(title, "React"), drawn(title, "مكتبة"));
      const mark = await drawn(title, "رائعة؟");
      expect(mark.last, "the question mark ends the title on the left").toBeLessThan(mark.first);
    },
  },
  {
    name: "while a reply streams, its finished blocks keep their direction and drawing; only the last one may turn",
    async run({ store, view }) {
      const id = await conversationWith(store, "q");
      const replyId = await store.act("insertMessage", id, "assistant", "مقدمة قصيرة:\n\n", { isStreaming: true });
      const first = reply(view).locator("p").first();
      await expect(first).toHaveText("مقدمة قصيرة:");
      await first.evaluate((node) => ((node as unknown as { mark: boolean }).mark = true));
      // The last block starts in Arabic, then English outgrows it.
      await store.act("updateMessage", id, replyId, "مقدمة قصيرة:\n\nمثال على React");
      const last = reply(view).locator("p").last();
      await expect(last).toHaveAttribute("dir", "rtl");
      await store.act("updateMessage", id, replyId, "مقدمة قصيرة:\n\nمثال على React and Vue and Svelte.");
      await expect(last).toHaveAttribute("dir", "ltr");
      const english = await drawn(last);
      expect(english.last).toBeGreaterThan(english.first);
      expect(await first.evaluate((node) => (node as unknown as { mark?: boolean }).mark), "the finished block was not drawn anew").toBe(true);
      const colon = await drawn(first);
      expect(colon.last).toBeLessThan(colon.first);
      // Ended, it is drawn as one document, in the same directions.
      await store.act("setMessageStreaming", id, replyId, false);
      await expect(reply(view).locator("p")).toHaveCount(2);
      await expect(reply(view).locator("p").first()).toHaveAttribute("dir", "rtl");
      await expect(reply(view).locator("p").last()).toHaveAttribute("dir", "ltr");
    },
  },
]);

/** Whether the page's style sheets hold KaTeX's. */
const katexStyles = (page: Page) =>
  page.evaluate(() => [...document.styleSheets].some((sheet) => [...sheet.cssRules].some((rule) => rule.cssText.includes("KaTeX_Main"))));

test("KaTeX's styles and fonts load after sign-in, neither on the fresh start nor on the sign-in page", async ({ page, store }) => {
  const requested: string[] = [];
  page.on("request", (request) => requested.push(request.url()));
  await page.goto("/");
  await expect(page).toHaveURL(/\/auth/);
  // The sign-in page fetches the workspace ahead while it is idle: all of that has arrived.
  await page.waitForLoadState("networkidle");
  expect(await katexStyles(page)).toBe(false);
  expect(requested.filter((url) => /katex/i.test(url))).toEqual([]);
  await signInThroughStore(page, store);
  // Asked for as the workspace first draws.
  await expect.poll(() => katexStyles(page)).toBe(true);
});

test("a reply drawn before KaTeX is here shows its formula as written, then drawn once it is", async ({ page, store }) => {
  let release = () => {};
  const held = new Promise<void>((resolve) => (release = resolve));
  await page.route("**/katex/katex.min.css", async (route) => {
    await held;
    await route.continue();
  });
  await page.goto("/auth");
  await signInThroughStore(page, store);
  await conversationWith(store, "q", "المساحة $a^2$ تقريبا");
  const bubble = page.getByTestId("message-bubble").last();
  await expect(bubble).toHaveText("المساحة $a^2$ تقريبا");
  release();
  await expect(bubble.locator(".katex")).toBeVisible();
  await expect(bubble).not.toContainText("$");
});
