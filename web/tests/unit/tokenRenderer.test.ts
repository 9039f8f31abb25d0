import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import Highlighter from "react-syntax-highlighter/dist/esm/prism-light";
import oneDark from "react-syntax-highlighter/dist/esm/styles/prism/one-dark";
import css from "refractor/css";
import markup from "refractor/markup";
import tsx from "refractor/tsx";
import { describe, expect, it } from "vitest";
import { tokenRenderer } from "@/lib/tokenRenderer";

for (const grammar of [css, markup, tsx]) Highlighter.registerLanguage(grammar.displayName, grammar);

const SAMPLES: [string, string][] = [
  ["tsx", 'import x from "y";\n/* multi\n line */\nexport const A = <div className="a">{`t ${1 + 2}`}</div>; // done\n'],
  ["css", "@media (min-width: 640px) {\n  .a > b::after { color: #fff !important; content: \"\\2022\"; }\n}"],
  ["markup", '<!DOCTYPE html>\n<svg viewBox="0 0 1 1"><![CDATA[ x ]]><path d="M0 0"/></svg>\n<!-- note -->'],
  ["text", "no grammar\n\tat all"],
];

const draw = (language: string, code: string, renderer?: ReturnType<ReturnType<typeof tokenRenderer>>) =>
  renderToStaticMarkup(
    createElement(Highlighter, {
      language,
      style: oneDark,
      PreTag: "div",
      children: code,
      ...(renderer ? { renderer, wrapLines: false } : {}),
    }),
  );

describe("token renderer", () => {
  it.each(SAMPLES)("draws %s exactly as the highlighter's own renderer", (language, code) => {
    const own = draw(language, code, tokenRenderer(oneDark)());
    expect(own).toBe(draw(language, code));
    if (language !== "text") expect(own).toContain('class="token');
  });

  it("keeps drawing exactly as the highlighter while a block is written, edited and shortened", () => {
    const [, code] = SAMPLES[0];
    const renderer = tokenRenderer(oneDark)();
    const versions = [
      ...Array.from({ length: code.length + 1 }, (_, end) => code.slice(0, end)),
      code.replace("multi", "many"),
      code.replace('"y"', "'y'"),
      code.slice(0, 20),
      "",
      // A token losing some of its inner tokens, then gaining them back.
      "x = `a ${b} c ${d}`;",
      "x = `a ${b} c`;",
      "x = `a ${b} c ${d}`;",
      code,
    ];
    for (const version of versions) expect(draw("tsx", version, renderer), version).toBe(draw("tsx", version));
  });
});
