import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import Markdown from "react-markdown";
import remarkGfm from "remark-gfm";
import remarkParse from "remark-parse";
import { unified } from "unified";
import { describe, expect, it } from "vitest";
import { modelMarkdownElements } from "@/components/chat/markdownElements";
import { blockCode, codeLanguage, isPlainParagraph, safeUrl } from "@/lib/markdown";

describe("code blocks", () => {
  it.each([
    ["language-python", "python"],
    ["language-py", "py"],
    ["language-shell-session", "shell"],
    ["language-f#", "f"],
    ["language-c++", "c"],
    ["language-objective_c2", "objective_c2"],
    ["language-Python", "Python"],
    ["language--x", null],
    ["language-", null],
    ["", null],
    [undefined, null],
  ])("class %j names the language %j", (className, language) => {
    expect(codeLanguage(className)).toBe(language);
  });

  it.each([
    ["print(1)\n", "print(1)"],
    ["a\n\n", "a\n"],
    ["a\r\nb\n", "a\r\nb"],
    ["no break", "no break"],
    ["\n", ""],
    ["", ""],
  ])("the block text %j holds the code %j", (text, code) => {
    expect(blockCode(text)).toBe(code);
  });
});

describe("link and image addresses", () => {
  it.each([
    "https://example.com/a?b=c#d",
    "HTTP://EXAMPLE.COM",
    "HtTpS://example.com",
    "mailto:someone@example.com",
    "irc://irc.example.net/chan",
    "ircs://irc.example.net/chan",
    "xmpp:someone@example.com",
    "/relative/path",
    "relative/path",
    "../up",
    "#anchor",
    "?query=1",
    "",
    // The colon comes after a path, query or fragment: still relative.
    "a/b:c",
    "a?b:c",
    "a#b:c",
  ])("keeps %j", (url) => {
    expect(safeUrl(url)).toBe(url);
  });

  it.each([
    "javascript:alert(1)",
    "JaVaScRiPt:alert(1)",
    "java\tscript:alert(1)",
    " javascript:alert(1)",
    "\u0001javascript:alert(1)",
    "data:text/html,<script>alert(1)</script>",
    "vbscript:msgbox(1)",
    "tel:5551234",
    "ftp://files.example.com",
    "file:///etc/passwd",
    "nakhlora://app/",
  ])("empties %j", (url) => {
    expect(safeUrl(url)).toBe("");
  });
});

describe("plain paragraphs", () => {
  const parser = unified().use(remarkParse).use(remarkGfm);
  /** Whether the GitHub-flavoured parser makes one paragraph of exactly the text's characters. */
  const parsesAsItself = (text: string) => {
    const [paragraph, ...rest] = parser.parse(text).children;
    if (rest.length > 0 || paragraph?.type !== "paragraph" || paragraph.children.length !== 1) return false;
    const [only] = paragraph.children;
    return only.type === "text" && only.value === text;
  };

  it.each([
    ["Round 3: مرحبا, what is a palm tree?", true],
    ["النخلة شجرة مباركة، والتمر غذاء؟", true],
    ["A palm-tree grows in 3 years. Really!", true],
    ["Say \"dates\" and it's done; then stop.", true],
    ["1. one", false],
    ["1) one", false],
    ["- item", false],
    ["# Heading", false],
    ["see www.example.com now", false],
    ["mail sara@example.com", false],
    ["a *palm*", false],
    ["a `palm`", false],
    ["two\nlines", false],
    ["  indented", false],
    ["trailing ", false],
    ["a &amp; b", false],
    ["", false],
  ])("%j is plain: %s", (text, plain) => {
    expect(isPlainParagraph(text)).toBe(plain);
    if (plain) {
      expect(parsesAsItself(text)).toBe(true);
      // Drawn without the parser, it is what the renderer would draw.
      const Paragraph = modelMarkdownElements.p!;
      const parsed = createElement(Markdown, { remarkPlugins: [remarkGfm], components: modelMarkdownElements }, text);
      expect(renderToStaticMarkup(createElement(Paragraph, null, text))).toBe(renderToStaticMarkup(parsed));
    }
  });

  it("takes nothing for plain that the parser reads otherwise", () => {
    // Words of the characters the rule lets through, and of those around them that mean something.
    const alphabet = ["a", "ب", "1", "٣", " ", ",", ".", "?", "!", ";", ":", "'", '"', "،", "؟", "-", "w", "@", "*", "_", "#", "\n", "<", "&", "[", "]", "(", ")", "~", "`", "+", "="];
    let seed = 7;
    const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    let plain = 0;
    for (let i = 0; i < 20_000; i++) {
      const length = 1 + Math.floor(random() * 12);
      const text = Array.from({ length }, () => alphabet[Math.floor(random() * alphabet.length)]).join("");
      if (!isPlainParagraph(text)) continue;
      plain++;
      expect(parsesAsItself(text), JSON.stringify(text)).toBe(true);
    }
    expect(plain, "the words tried hold plain ones").toBeGreaterThan(200);
  });
});
