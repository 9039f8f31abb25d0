import { describe, expect, it } from "vitest";
import { drawnInBlocks, endsInOpenFence, growBlocks, LONGEST_STREAMING_BLOCK, markdownBlocks, type GrowingBlocks } from "@/lib/markdownBlocks";

describe("markdownBlocks", () => {
  it.each([
    ["one paragraph", "A palm.", ["A palm."]],
    ["paragraphs", "One.\n\nTwo.\n\nThree.", ["One.\n", "Two.\n", "Three."]],
    ["a blank line inside fenced code", "```ts\nconst a = 1;\n\nconst b = 2;\n```\n\nAfter.", ["```ts\nconst a = 1;\n\nconst b = 2;\n```\n", "After."]],
    ["a longer closing fence, and tildes", "~~~~\nx\n\ny\n~~~~~\n\nz", ["~~~~\nx\n\ny\n~~~~~\n", "z"]],
    ["a fence still open while it streams", "Text.\n\n```py\nprint(1)\n\nprint(2)", ["Text.\n", "```py\nprint(1)\n\nprint(2)"]],
    ["an indented continuation of a list item", "1. one\n\n   more of one\n\n2. two", ["1. one\n\n   more of one\n", "2. two"]],
    ["Arabic text", "نخلة.\n\nتمر.", ["نخلة.\n", "تمر."]],
  ])("%s", (_, text, blocks) => {
    expect(markdownBlocks(text)).toEqual(blocks);
    expect(markdownBlocks(text).join("\n")).toBe(text);
  });
});

describe("drawnInBlocks", () => {
  const long = "word ".repeat(LONGEST_STREAMING_BLOCK / 5 + 1);
  it.each([
    ["a short reply that has ended", "Hello **there**", false, false],
    ["any reply while it streams", "Hello", true, true],
    ["a long reply that has ended", long, false, true],
    ["a long reply with a footnote", `${long}[^1]\n\n[^1]: the note`, false, false],
    ["a long reply with a link reference", `${long}[palm]\n\n  [palm]: https://example.com`, false, false],
    ["a long reply whose brackets define nothing", `${long}\n\n[not a definition] here`, false, true],
  ])("%s: %j in blocks", (_name, text, streaming, expected) => {
    expect(drawnInBlocks(text, streaming)).toBe(expected);
  });
});

describe("endsInOpenFence", () => {
  it.each([
    ["no fence", "Text with `code`.", false],
    ["a fence being written", "Code:\n```ts\nconst a = 1;", true],
    ["a closed fence", "```ts\nconst a = 1;\n```", false],
    ["closed by a longer marker", "```\nx\n`````", false],
    ["not closed by tildes, nor by a shorter marker", "````\nx\n~~~~\n```", true],
    ["not closed by a marker with text after it", "```\nx\n``` not yet", true],
    ["a second fence opened after one closed", "```\nx\n```\n~~~py\nprint(1)", true],
  ])("%s", (_, block, open) => {
    expect(endsInOpenFence(block)).toBe(open);
  });
});

describe("growBlocks", () => {
  const text = "Text.\n\n```py\nprint(1)\n\nprint(2)\n```\n\n1. one\n\n   more\n\nنخلة.\n\n~~~\nx\n\ny\n~~~\n\nend";

  it("cut piece by piece gives the blocks of the whole text, at every step", () => {
    for (const step of [1, 2, 3, 7]) {
      let cut: GrowingBlocks | null = null;
      for (let end = 0; end <= text.length; end += step) {
        const part = text.slice(0, end);
        cut = growBlocks(cut, part);
        expect([...cut.settled, cut.last], `${step} at ${end}`).toEqual(markdownBlocks(part));
      }
      expect([...growBlocks(cut, text).settled, growBlocks(cut, text).last]).toEqual(markdownBlocks(text));
    }
  });

  it("keeps the settled blocks' array while only the last block grows", () => {
    const first = growBlocks(null, "One.\n\nTw");
    const second = growBlocks(first, "One.\n\nTwo, still");
    expect(second.settled).toBe(first.settled);
    expect(second.last).toBe("Two, still");
    expect(growBlocks(second, "One.\n\nTwo, still\n\nThree").settled).toEqual(["One.\n", "Two, still\n"]);
  });

  it("starts again when the text is not a continuation", () => {
    const first = growBlocks(null, "One.\n\nTwo.");
    expect(growBlocks(first, "Other.\n\nText")).toEqual(growBlocks(null, "Other.\n\nText"));
  });

  it("cuts a block without blank lines into bounded pieces as it grows, losing nothing", () => {
    // One endless line, then lines, then a pair of surrogates at a cut.
    const long = "x".repeat(100_000) + "\n" + "line\n".repeat(20_000) + "y".repeat(LONGEST_STREAMING_BLOCK - 1) + "🌴 end";
    let cut: GrowingBlocks | null = null;
    for (let end = 0; end <= long.length; end += 30_000) cut = growBlocks(cut, long.slice(0, end));
    cut = growBlocks(cut, long);
    const blocks = [...cut.settled, cut.last];
    expect(blocks.join("")).toBe(long);
    expect(Math.max(...blocks.map((b) => b.length))).toBeLessThanOrEqual(LONGEST_STREAMING_BLOCK);
    expect(blocks.every((b) => !/[\uD800-\uDBFF]$/.test(b))).toBe(true);
  });
});
