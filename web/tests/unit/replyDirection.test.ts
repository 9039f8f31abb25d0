import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import Markdown from "react-markdown";
import { beforeAll, describe, expect, it } from "vitest";
import { isolatedRuns, proseLetters } from "@/lib/isolatedRuns";
import { carriedDirections, lineDirection } from "@/lib/markdownDirection";
import { dollarMath } from "@/lib/mathDelimiters";
import { loadReplyMath, replyRehypePlugins, replyRemarkPlugins } from "@/lib/replyMarkdown";
import { majorityDirection, type Direction } from "@/lib/textDirection";

describe("the majority rule", () => {
  it.each([
    ["React مكتبة لبناء الواجهات", "rtl"],
    ["Use React, it is مكتبة", "ltr"],
    ["ثبّت الإصدار 2.50.1 ثم أعد التشغيل.", "rtl"],
    // The address and the path do not count: their letters would outvote the sentence.
    ["افتح https://example.com/docs/getting-started", "rtl"],
    ["عدّل src/components/chat/MessageContent.tsx", "rtl"],
    ["npm 10 MB", "ltr"],
    ["ab جد", null],
    ["١٢٣ — 42 ... !?", null],
    ["", null],
  ] as const)("%j reads %s", (text, expected) => {
    expect(majorityDirection(proseLetters(text))).toBe(expected);
  });

  it("a title or snippet without a majority is left to the text around it", () => {
    expect([lineDirection("ما هي مكتبة React؟"), lineDirection("What is مكتبة?"), lineDirection("2024")]).toEqual(["rtl", "ltr", "auto"]);
  });
});

describe("the isolation rule", () => {
  const runs = (text: string) => isolatedRuns(text).map(({ start, end }) => text.slice(start, end));
  it.each([
    ["ثبّت الإصدار 2.50.1 ثم أعد التشغيل.", ["2.50.1"]],
    ["الإصدار v18 أحدث.", ["v18"]],
    ["زر https://example.com/a?b=1. ثم عد", ["https://example.com/a?b=1"]],
    ["راسل sara@example.com، شكرا", ["sara@example.com"]],
    ["افتح www.nakhlora.ai/download، ثم", ["www.nakhlora.ai/download"]],
    ["الملف /etc/hosts و ~/.bashrc و C:\\Users\\sara", ["/etc/hosts", "~/.bashrc", "C:\\Users\\sara"]],
    ["عدّل src/lib/markdown.ts.", ["src/lib/markdown.ts"]],
    ["الحجم 512 MB والزمن 30ms و 75% و 3.5 GHz", ["512 MB", "30ms", "75%", "3.5 GHz"]],
    // Plain numbers, decimals and words are not isolated.
    ["في عام 2024 كان 3.14 تقريبا، step 1 shows 5 minutes", []],
  ])("%j isolates %j", (text, expected) => {
    expect(runs(text)).toEqual(expected);
  });
});

describe("math delimiters", () => {
  it.each([
    ["المساحة \\(\\pi r^2\\) تقريبا", "المساحة $\\pi r^2$ تقريبا"],
    ["inline \\[x^2\\] here", "inline $$x^2$$ here"],
    ["\\[E = mc^2\\]", "$$\nE = mc^2\n$$"],
    ["  \\[\n  a + b\n  \\]", "  $$\n  a + b\n  $$"],
    // Code keeps its text.
    ["`\\(x\\)` and \\(y\\)", "`\\(x\\)` and $y$"],
    ["```tex\n\\(x\\)\n```\n\\(y\\)", "```tex\n\\(x\\)\n```\n$y$"],
    // Prices stay text; a formula beside them stays a formula.
    ["It costs $5 and $10.", "It costs \\$5 and \\$10."],
    ["$5 or $x^2$, `$a $b`", "\\$5 or $x^2$, `$a $b`"],
    ["من $ 3 إلى $4", "من \\$ 3 إلى \\$4"],
    ["$$x$$ and \\$y", "$$x$$ and \\$y"],
  ])("%j becomes %j", (text, expected) => {
    expect(dollarMath(text)).toBe(expected);
  });
});

// The reply pipeline on its own: where each block's dir lands.
const html = (markdown: string, fallback: Direction = "ltr", force?: Direction) =>
  renderToStaticMarkup(
    createElement(Markdown, { remarkPlugins: replyRemarkPlugins(), rehypePlugins: replyRehypePlugins(fallback, force) }, dollarMath(markdown)),
  );

beforeAll(() => loadReplyMath());

describe("the direction pass", () => {
  it.each<[string, string, Direction, string[]]>([
    ["each block its own", "Hello there:\n\n## الخطوات:\n\nمرحبا بك:", "ltr", ['<p dir="ltr">Hello', '<h2 dir="rtl">', '<p dir="rtl">مرحبا']],
    ["a tie follows the block before it", "مرحبا بك\n\n`npm install`\n\n1234", "ltr", ['<p dir="rtl"><code dir="ltr">npm install</code></p>', '<p dir="rtl">1234</p>']],
    ["a tie with nothing before it takes the fallback", "`x`\n\nhello", "rtl", ['<p dir="rtl"><code dir="ltr">x</code></p>', '<p dir="ltr">hello</p>']],
    [
      "a list reads as its items, a nested list is its own block",
      "- أولا\n- ثانيا\n  - first\n  - second",
      "ltr",
      ['<ul dir="rtl">', '<li dir="rtl">ثانيا\n<ul dir="ltr">', '<li dir="ltr">first</li>'],
    ],
    [
      "a mostly Arabic table reads right to left, each cell its own",
      "| الاسم | النوع |\n|---|---|\n| React | مكتبة |\n| مثال | نص |",
      "ltr",
      ['<table dir="rtl">', '<td dir="ltr">React</td>', '<td dir="rtl">مكتبة</td>'],
    ],
    ["code and math read left to right", "قبل\n\n```js\nlet x = 1;\n```\n\nالمساحة $a^2$", "ltr", ['<pre dir="ltr">', '<span class="reply-math" dir="ltr"><span class="katex">']],
    [
      "a quote reads as its blocks, a list in it too; a link with words counts them",
      "> - أولا\n> - ثانيا\n\nاقرأ [الإصدار v2 الجديد](https://example.com/v2)",
      "ltr",
      ['<blockquote dir="rtl">', '<ul dir="rtl">', '<p dir="rtl">اقرأ <a href="https://example.com/v2">الإصدار <bdi dir="ltr">v2</bdi> الجديد</a></p>'],
    ],
    ["a footnote reads in its own direction", "Text[^1]\n\n[^1]: ملاحظة عربية", "ltr", ['<li id="user-content-fn-1" dir="rtl">']],
    ["isolated runs", "ثبّت الإصدار 2.50.1 ثم زر https://example.com.", "ltr", ['<bdi dir="ltr">2.50.1</bdi>', '<a href="https://example.com" dir="ltr">https://example.com</a>.']],
  ])("%s", (_, markdown, fallback, expected) => {
    const drawn = html(markdown, fallback);
    for (const part of expected) expect(drawn).toContain(part);
  });

  it("a direction the user chose holds for every block, and code stays left to right", () => {
    const drawn = html("مرحبا\n\n- hello `x`", "rtl", "ltr");
    expect(drawn).toContain('<p dir="ltr">مرحبا</p>');
    expect(drawn).toContain('<ul dir="ltr">\n<li dir="ltr">hello <code dir="ltr">x</code></li>');
    expect(html("hello\n\n```\ncode\n```", "ltr", "rtl")).toMatch(/<p dir="rtl">hello<\/p>\n<pre dir="ltr">/);
  });

  it("a formula KaTeX cannot read shows its source as code, inline and on its own", () => {
    const drawn = html("خطأ $\\frac{1}{$ هنا\n\n$$\n\\begin{x}\n$$");
    expect(drawn).toContain('<span class="reply-math" dir="ltr"><code>\\frac{1}{</code></span> هنا</p>');
    expect(drawn).toContain('<div class="reply-math" dir="ltr"><pre><code>\\begin{x}</code></pre></div>');
    expect(drawn).not.toContain("katex-error");
  });
});

describe("the direction a streaming reply carries into its next block", () => {
  it("is that of the last line with a majority, outside code, math and link addresses", () => {
    const blocks = ["مرحبا", "- one\n- اثنان", "```\nEnglish code\n```", "See [الرابط](https://example.com/very/long/english/path)", "$x$"];
    expect(carriedDirections(blocks, "ltr").carried).toEqual(["ltr", "rtl", "rtl", "rtl", "rtl", "rtl"]);
    expect(carriedDirections(["`only code`"], "rtl").carried).toEqual(["rtl", "rtl"]);
  });

  it("is worked out again from the start when the blocks before did not only grow", () => {
    const before = carriedDirections(["hello", "`x`"], "rtl");
    expect(carriedDirections(["hello", "`x`", "مرحبا", "1"], "rtl", before).carried).toEqual(["rtl", "ltr", "ltr", "rtl", "rtl"]);
    expect(carriedDirections(["مرحبا", "`x`"], "rtl", before).carried).toEqual(["rtl", "rtl", "rtl"]);
    expect(carriedDirections(["hello", "`x`"], "ltr", before).carried).toEqual(["ltr", "ltr", "ltr"]);
  });
});
