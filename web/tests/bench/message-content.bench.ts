// Cost of one streaming tick of an assistant message: the store reveals 2 to 4 more characters
// every 15 ms and the message's content is parsed and drawn afresh. Drives MessageContent
// through the message harness in Chromium, in the pages' production React.
import { test } from "@playwright/test";
import { openHarness } from "../harness/build";
import { median, report } from "./report";

const REPLY_LENGTH = 4_000;
const CODE_LINES = 60;

// A reply of exactly 4,000 characters: prose, a list, a 60-line TypeScript block, more prose.
function reply(): string {
  const code = Array.from({ length: CODE_LINES }, (_, i) =>
    i % 3 === 0
      ? `export function step${i}(input: number[]): number { // item ${i}`
      : i % 3 === 1
        ? `  return input.filter((n) => n % ${i} === 0).reduce((a, b) => a + b, "${i}".length);`
        : "}",
  ).join("\n");
  const before = [
    "## Summing filtered lists",
    "Here is a **worked example** of the approach, with `filter` and `reduce` doing the work:",
    "1. Filter the input by the divisor.\n2. Add up what is left.\n3. Return the total.",
    "```ts\n" + code + "\n```",
  ].join("\n\n");
  const sentence = "Each function is *pure*, so it can be tested on its own; see https://example.com/docs for more. ";
  let text = before + "\n\n";
  while (text.length < REPLY_LENGTH) text += sentence;
  return text.slice(0, REPLY_LENGTH);
}

test("message content: parse and draw per streaming tick", async ({ page }) => {
  await openHarness(page);
  const text = reply();
  // The grammar is fetched once, at the first block: not part of a tick.
  await page.evaluate((content) => window.harness.show([{ content }]), text);
  await page.locator("code span.token").first().waitFor();

  const ticks = await page.evaluate((full) => {
    const samples: { length: number; render: number; layout: number }[] = [];
    let shown = 0;
    let step = 0;
    while (shown < full.length) {
      shown = Math.min(shown + 2 + (step++ % 3), full.length);
      samples.push({ length: shown, ...window.harness.time(full.slice(0, shown), shown < full.length) });
    }
    return samples;
  }, text);

  // What a tick would cost if the finished block were highlighted again: the same reply with
  // one character of the block changed each time.
  const unmemoised = await page.evaluate((full) => {
    const at = full.indexOf("item 0") + 5;
    return Array.from({ length: 50 }, (_, i) =>
      window.harness.time(full.slice(0, at) + String(i % 10) + full.slice(at + 1), true).render,
    );
  }, text);

  const codeEnd = text.indexOf("\n```", text.indexOf("```ts") + 5) + 4;
  const inBlock = ticks.filter((t) => t.length > text.indexOf("```ts") && t.length < codeEnd);
  // The dearest ticks: the block's last lines, highlighted again at each tick while it is open.
  const blockEnd = inBlock.slice(-Math.floor(inBlock.length / 4));
  const last = ticks.slice(-50);
  const p95 = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length * 0.95)];
  report("message tick: parse and render, median", median(ticks.map((t) => t.render)), "ms", `${ticks.length} ticks of a ${text.length}-character reply`);
  report("message tick: parse and render, 95th percentile", p95(ticks.map((t) => t.render)), "ms");
  report("message tick: parse and render while the code block streams, median", median(inBlock.map((t) => t.render)), "ms");
  report("message tick: parse and render while the block's last quarter streams, median", median(blockEnd.map((t) => t.render)), "ms");
  report("message tick: parse and render near 4,000 characters, median", median(last.map((t) => t.render)), "ms", "target < 8");
  report("message tick: with layout near 4,000 characters, median", median(last.map((t) => t.layout)), "ms");
  report("message tick: the same with the finished block highlighted again, median", median(unmemoised), "ms", "what memoising the block saves");
});
