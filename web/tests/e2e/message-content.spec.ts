// Assistant messages drawn by MessageContent in Chromium, through the message harness (the
// pages' own style sheet and security policy; see tests/harness).
import type { Locator, Page } from "@playwright/test";
import { openHarness } from "../harness/build";
import type { HarnessMessage } from "../harness/message-content";
import { test as base, expect } from "./fixtures";

// `drawn`: the page with the message harness open.
const test = base.extend<{ drawn: Page }>({
  drawn: async ({ page }, use) => {
    await openHarness(page);
    await use(page);
  },
});

// One build of the harness serves the whole file.
test.describe.configure({ mode: "default" });

async function show(page: Page, ...messages: (string | HarnessMessage)[]): Promise<Locator> {
  await page.evaluate(
    (list) => window.harness.show(list),
    messages.map((m) => (typeof m === "string" ? { content: m } : m)),
  );
  return page.getByTestId("message");
}

const style = (locator: Locator, property: string, pseudo?: string) =>
  locator.evaluate((el, [name, after]) => getComputedStyle(el, after).getPropertyValue(name), [property, pseudo] as const);

// A CSS colour as the browser computes it.
const rgb = (page: Page, colour: string) =>
  page.evaluate((value) => {
    const probe = document.body.appendChild(document.createElement("i"));
    probe.style.color = value;
    const computed = getComputedStyle(probe).color;
    probe.remove();
    return computed;
  }, colour);

const ONE_DARK = {
  base: "hsl(220, 14%, 71%)",
  keyword: "hsl(286, 60%, 67%)",
  string: "hsl(95, 38%, 62%)",
  variable: "hsl(207, 82%, 66%)",
};

// Coloured spans of a code area (plain code has none), and the one holding exactly a text.
const tokens = (message: Locator) => message.locator("code span.token");
const token = (message: Locator, text: string) => tokens(message).getByText(text, { exact: true });

const copyButton = (scope: Locator) => scope.getByRole("button", { name: /^(Copy|Copied!)$/ });

test("first page: its scripts hold neither the Markdown renderer nor the highlighter", async ({ request }) => {
  const index = await (await request.get("/index.html")).text();
  const scripts = [...index.matchAll(/<script[^>]* src="([^"]+)"/g)].map((m) => m[1]);
  expect(scripts.length).toBeGreaterThan(0);
  for (const src of scripts) {
    const body = await (await request.get(src)).text();
    // Texts of the footnote renderer and of the One Dark style.
    expect(body, src).not.toContain("Back to reference ");
    expect(body, src).not.toContain("code[class*=");
  }
});

const FACTS: { name: string; markdown: string | HarnessMessage; check: (message: Locator, page: Page) => Promise<void> }[] = [
  {
    name: "bold text is bolder than the paragraph",
    markdown: "a **word** here",
    check: async (message) => {
      const strong = message.locator("strong");
      await expect(strong).toHaveText("word");
      expect(Number(await style(strong, "font-weight"))).toBeGreaterThan(Number(await style(message.locator("p"), "font-weight")));
    },
  },
  {
    name: "inline code is the violet chip",
    markdown: "run `make` now",
    check: async (message, page) => {
      const code = message.locator("p code");
      await expect(code).toHaveCSS("color", "rgb(139, 92, 246)");
      await expect(code).toHaveCSS("background-color", await rgb(page, "#f1f5f9"));
      await expect(code).toHaveCSS("padding", "2px 6px");
      await expect(code).toHaveCSS("border-radius", "6px");
      await expect(code).toHaveCSS("font-size", "14px");
    },
  },
  {
    name: "a level-1 heading shows at the size and weight of the text around it",
    markdown: "# Title\n\nBody",
    check: async (message) => {
      const heading = message.getByRole("heading", { level: 1, name: "Title" });
      const prose = message.locator(".prose");
      expect(await style(heading, "font-size")).toBe(await style(prose, "font-size"));
      expect(await style(heading, "font-weight")).toBe(await style(prose, "font-weight"));
      await expect(heading).toHaveCSS("margin", "0px");
    },
  },
  {
    name: "a py fence gets a header reading py and Python colours of One Dark",
    markdown: "```py\ndef greet():\n    return 'hi'\n```",
    check: async (message, page) => {
      await expect(message.getByText("py", { exact: true })).toHaveCSS("color", "rgb(156, 163, 175)");
      await expect(copyButton(message)).toHaveText("Copy");
      await expect(token(message, "def")).toHaveCSS("color", await rgb(page, ONE_DARK.keyword));
      await expect(token(message, "'hi'")).toHaveCSS("color", await rgb(page, ONE_DARK.string));
      await expect(message.locator("code")).toHaveText("def greet():\n    return 'hi'");
    },
  },
  {
    name: "a made-up language shows its name and plain code in the base colour",
    markdown: "```madeuplang\nlet x = 'y'\n```",
    check: async (message, page) => {
      await expect(message.getByText("madeuplang", { exact: true })).toBeVisible();
      await expect(message.locator("code")).toHaveText("let x = 'y'");
      await expect(message.locator("code")).toHaveCSS("color", await rgb(page, ONE_DARK.base));
      await expect(tokens(message)).toHaveCount(0);
    },
  },
  {
    name: "a fence without a language is light plain code in the dark panel, without a header",
    markdown: "```\nplain text\n```",
    check: async (message) => {
      await expect(copyButton(message)).toHaveCount(0);
      await expect(message.locator("pre")).toHaveCSS("background-color", "rgb(13, 17, 23)");
      await expect(message.locator("pre")).toHaveCSS("border-radius", "16px");
      await expect(message.locator("pre code")).toHaveCSS("color", "rgb(230, 237, 243)");
      await expect(message.locator("pre code")).toHaveCSS("background-color", "rgba(0, 0, 0, 0)");
    },
  },
  {
    name: "a shell-session fence is labelled shell and highlighted as bash",
    markdown: "```shell-session\nif true; then echo \"$HOME\"; fi\n```",
    check: async (message, page) => {
      await expect(message.getByText("shell", { exact: true })).toBeVisible();
      await expect(message.locator("code")).toHaveClass(/language-bash/);
      await expect(token(message, "if")).toHaveCSS("color", await rgb(page, ONE_DARK.keyword));
    },
  },
  {
    name: "an f# fence is labelled f and plain",
    markdown: "```f#\nlet x = 1\n```",
    check: async (message) => {
      await expect(message.getByText("f", { exact: true })).toBeVisible();
      await expect(message.locator("code")).toHaveText("let x = 1");
      await expect(tokens(message)).toHaveCount(0);
    },
  },
  {
    name: "a numbered list keeps the number it starts with, also after a code block",
    markdown: "5. five\n6. six\n\n```js\nx\n```\n\n2. two",
    check: async (message) => {
      const [first, second] = await message.locator("ol").all();
      await expect(first.locator("li")).toHaveText(["five", "six"]);
      await expect(first).toHaveAttribute("start", "5");
      await expect(second).toHaveAttribute("start", "2");
      await expect(second.locator("li")).toHaveText(["two"]);
      await expect(first).toHaveCSS("list-style-type", "decimal");
    },
  },
  {
    name: "alignment markers leave header and body cells at the start of their direction",
    markdown: "| Name | Price |\n|-----:|:-----:|\n| tea | 2 |",
    check: async (message) => {
      for (const cell of await message.locator("th, td").all()) await expect(cell).toHaveCSS("text-align", "start");
      await expect(message.locator("table").locator("..")).toHaveCSS("overflow-x", "auto");
    },
  },
  {
    name: "a javascript: link has an empty address and opens nothing",
    markdown: "[run](javascript:alert(1)) and [site](https://example.com)",
    check: async (message) => {
      const unsafe = message.getByRole("link", { name: "run" });
      await expect(unsafe).toHaveAttribute("href", "");
      const page = message.page();
      let opened = 0;
      page.context().on("page", () => opened++);
      await unsafe.click();
      await expect(message.getByRole("link", { name: "site" })).toHaveAttribute("target", "_blank");
      await expect(message.getByRole("link", { name: "site" })).toHaveAttribute("rel", "noopener noreferrer");
      expect(opened).toBe(0);
      expect(new URL(page.url()).pathname).toBe("/__harness__/");
    },
  },
  {
    name: "an HTML tag shows as its characters",
    markdown: "a <b>tag</b> here",
    check: async (message) => {
      await expect(message.locator("p")).toHaveText("a <b>tag</b> here");
      await expect(message.locator("b")).toHaveCount(0);
    },
  },
  {
    name: "bare web and e-mail addresses become links",
    markdown: "see https://example.com/docs, www.example.org or help@example.com",
    check: async (message) => {
      await expect(message.getByRole("link")).toHaveText(["https://example.com/docs", "www.example.org", "help@example.com"]);
      const hrefs = await message.getByRole("link").evaluateAll((links) => links.map((a) => a.getAttribute("href")));
      expect(hrefs).toEqual(["https://example.com/docs", "http://www.example.org", "mailto:help@example.com"]);
    },
  },
  {
    name: "footnotes: a superscript reference, the Footnotes heading and a back-link, all within the page",
    markdown: "Claim[^1] and [site](https://example.com).\n\n[^1]: Source.",
    check: async (message) => {
      await expect(message.locator("sup").getByRole("link")).toHaveText("1");
      await expect(message.getByRole("heading", { name: "Footnotes" })).toBeVisible();
      await expect(message.getByRole("listitem")).toContainText("Source.");
      await expect(message.getByRole("link", { name: /Back to reference 1/ })).toHaveText("↩");
      for (const link of await message.locator('a[href^="#"]').all()) await expect(link).not.toHaveAttribute("target");
      await expect(message.getByRole("link", { name: "site" })).toHaveAttribute("target", "_blank");
    },
  },
  {
    name: "task-list items keep their bullet and show disabled check boxes",
    markdown: "- [x] done\n- [ ] open\n\n~~gone~~",
    check: async (message) => {
      await expect(message.getByRole("checkbox")).toHaveCount(2);
      for (const box of await message.getByRole("checkbox").all()) await expect(box).toBeDisabled();
      await expect(message.getByRole("checkbox").first()).toBeChecked();
      await expect(message.locator("ul")).toHaveCSS("list-style-type", "disc");
      await expect(message.locator("del")).toHaveCSS("text-decoration-line", "line-through");
    },
  },
  {
    name: "a streaming message ends with the blinking cursor",
    markdown: { content: "Thinking", isStreaming: true },
    check: async (message) => {
      expect(await style(message.locator(".prose"), "content", "::after")).toBe('"▊"');
    },
  },
];

for (const fact of FACTS) {
  test(`markdown: ${fact.name}`, async ({ drawn: page }) => {
    await fact.check((await show(page, fact.markdown)).first(), page);
  });
}

test("in Arabic, code stays left to right in the monospace fonts and the header speaks Arabic", async ({ drawn: page }) => {
  await page.evaluate(() => window.harness.setLook("dark", "ar"));
  const message = await show(page, "نص و `code`\n\n```js\nconst a = 1;\n```");
  await expect(copyButton(message)).toHaveCount(0);
  await expect(message.getByRole("button", { name: "نسخ" })).toBeVisible();
  const block = message.locator("pre code");
  await expect(block).toHaveCSS("direction", "ltr");
  expect(await style(block, "font-family")).toContain("JetBrains Mono");
  expect(await style(message.locator("p code"), "font-family")).toContain("JetBrains Mono");
  expect(await style(message.locator("p"), "font-family")).toMatch(/^"?Tajawal/);
});

test("copying a block puts its code on the clipboard and marks that block only, also beside one of the same language and length", async ({ drawn: page }) => {
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
  const message = await show(page, "```python\nprint(1)\n```\n\n```python\nprint(2)\n```\n\n```python\nprint(33)\n```\n");
  const buttons = copyButton(message);
  await expect(buttons).toHaveText(["Copy", "Copy", "Copy"]);
  await buttons.nth(1).click();
  await expect(buttons).toHaveText(["Copy", "Copied!", "Copy"]);
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe("print(2)");
  await expect(buttons.nth(1)).toHaveCSS("color", "rgb(74, 222, 128)");
  await expect(buttons).toHaveText(["Copy", "Copy", "Copy"], { timeout: 4_000 });
});

test("a footnote link scrolls to the footnote of its own reply and opens no window; the back-link returns", async ({ drawn: page }) => {
  await page.setViewportSize({ width: 800, height: 400 });
  const filler = Array.from({ length: 30 }, (_, i) => `Paragraph ${i + 1}.`).join("\n\n");
  const messages = await show(page, `First[^1].\n\n${filler}\n\n[^1]: One.`, `Second[^1].\n\n${filler}\n\n[^1]: Two.`);
  let opened = 0;
  page.context().on("page", () => opened++);
  const second = messages.nth(1);
  await second.locator("sup a").scrollIntoViewIfNeeded();
  await second.locator("sup a").click();
  await expect(second.getByRole("listitem").filter({ hasText: "Two." })).toBeInViewport();
  await expect(messages.first().getByRole("listitem").filter({ hasText: "One." })).not.toBeInViewport();
  await second.getByRole("link", { name: /Back to reference 1/ }).click();
  await expect(second.locator("sup a")).toBeInViewport();
  expect(opened).toBe(0);
  expect(new URL(page.url()).hash).toBe("");
});

test("a block shows plain code while its grammar is on its way, then its colours", async ({ drawn: page }) => {
  let release!: () => void;
  const held = new Promise<void>((resolve) => (release = resolve));
  await page.route(/\/chunks\/kotlin-[^/]+\.js$/, async (route) => {
    await held;
    await route.fallback();
  });
  const message = await show(page, "```kt\nfun main() = println(\"hi\")\n```");
  await expect(message.locator("code")).toHaveText('fun main() = println("hi")');
  await expect(tokens(message)).toHaveCount(0);
  release();
  await expect(token(message, "fun")).toHaveCSS("color", await rgb(page, ONE_DARK.keyword));
});

// Each payload would set window.pwned if anything in it ran.
const HOSTILE = [
  "<script>window.pwned = 1</script>",
  '<img src=x onerror="window.pwned = 1">',
  '<iframe src="javascript:window.pwned = 1"></iframe>',
  '<svg onload="window.pwned = 1"><circle r="4"/></svg>',
  "[a](javascript:window.pwned=1)",
  "[a](JaVaScRiPt:window.pwned=1)",
  "[a](java&#x09;script:window.pwned=1)",
  "[a](&#106;avascript:window.pwned=1)",
  "[a](<java script:window.pwned=1>)",
  "[a](%20javascript:window.pwned=1)",
  "[a](vbscript:window.pwned=1)",
  "[a](VBScript:window.pwned=1)",
  "[a](data:text/html;base64,PHNjcmlwdD53aW5kb3cucHduZWQ9MTwvc2NyaXB0Pg==)",
  "[a](DATA:text/html,%3Cscript%3Ewindow.pwned=1%3C/script%3E)",
  "<javascript:window.pwned=1>",
  "[a][ref]\n\n[ref]: javascript:window.pwned=1",
  "![i](javascript:window.pwned=1)",
  "![i](data:image/svg+xml,%3Csvg%20onload%3D%22window.pwned%3D1%22%3E)",
  "![i](Data:image/png;base64,iVBORw0KGgo=)",
];

test("hostile input runs nothing and breaks no policy", async ({ drawn: page }) => {
  let opened = 0;
  page.context().on("page", () => opened++);
  const messages = await show(page, ...HOSTILE);
  await expect(messages).toHaveCount(HOSTILE.length);
  for (const [index, payload] of HOSTILE.entries()) {
    const message = messages.nth(index);
    const facts = await message.evaluate((root) => ({
      active: root.querySelectorAll("script, iframe, object, embed, svg[onload], img[onerror]").length,
      handlers: [...root.querySelectorAll("*")].flatMap((el) => el.getAttributeNames().filter((name) => name.startsWith("on"))),
      // Every address of these payloads is unsafe, so each must have been emptied.
      addresses: [...root.querySelectorAll("a, img")].map((el) => el.getAttribute("href") ?? el.getAttribute("src")).filter(Boolean),
    }));
    expect(facts, payload).toEqual({ active: 0, handlers: [], addresses: [] });
    for (const link of await message.getByRole("link").all()) await link.click();
  }
  // An error handler would have run once its image settled.
  await page.waitForFunction(() => [...document.images].every((image) => image.complete));
  expect(await page.evaluate(() => (window as unknown as { pwned?: unknown }).pwned)).toBeUndefined();
  expect(opened).toBe(0);
});
