// Models write math between \( \) and \[ \] as often as between dollars; the Markdown math
// syntax knows only dollars, and reads "\(" as an escaped parenthesis. Rewritten before parsing,
// outside code, so that both kinds of delimiters give the same formula. Dollars that cannot
// delimit a formula (prices: "$5 and $10") are escaped, so that they stay text.
import { fenceAfter } from "./markdownBlocks";

// A code span is passed over; the delimiters on one line become dollars.
const INLINE = /(`+)[^`][\s\S]*?\1|\\\((.+?)\\\)|\\\[(.+?)\\\]/g;
const DISPLAY_LINE = /^(\s*)\\\[(.*)\\\]\s*$/;
const OPEN = /^\s*\\\[\s*$/;
const CLOSE = /^\s*\\\]\s*$/;

// A code span, an escaped character, a run of dollars (display math), or one dollar.
const DOLLAR_OR_SKIPPED = /(`+)[^`][\s\S]*?\1|\\[\s\S]|\$\$+|\$/g;
const SPACE = /\s/;
const DIGIT = /[0-9]/;

/**
 * `line` with every single dollar that cannot delimit a formula escaped. As in Pandoc, a dollar
 * opens one only before a non-space, and the next dollar closes it only after a non-space and
 * before anything but a digit; otherwise the first is a plain dollar sign.
 */
function escapeLoneDollars(line: string): string {
  const dollars: number[] = [];
  for (const match of line.matchAll(DOLLAR_OR_SKIPPED)) if (match[0] === "$") dollars.push(match.index);
  const opens = (at: number) => at + 1 < line.length && !SPACE.test(line[at + 1]);
  const closes = (at: number) => !SPACE.test(line[at - 1]) && !DIGIT.test(line[at + 1] ?? "");
  const lone: number[] = [];
  for (let k = 0; k < dollars.length; k++) {
    if (opens(dollars[k]) && k + 1 < dollars.length && closes(dollars[k + 1])) k++;
    else lone.push(dollars[k]);
  }
  let out = line;
  for (const at of lone.reverse()) out = `${out.slice(0, at)}\\${out.slice(at)}`;
  return out;
}

function rewriteLine(line: string): string[] {
  const display = DISPLAY_LINE.exec(line);
  if (display) return [`${display[1]}$$`, `${display[1]}${display[2]}`, `${display[1]}$$`];
  if (OPEN.test(line) || CLOSE.test(line)) return [line.replace(/\\[[\]]/, "$$$$")];
  return [line.replace(INLINE, (span, _ticks, inline?: string, display?: string) =>
    inline !== undefined ? `$${inline}$` : display !== undefined ? `$$${display}$$` : span,
  )];
}

/**
 * `markdown` with \( \) and \[ \] outside code written as $ $ and $$ $$, and its dollars that
 * delimit no formula escaped.
 */
export function dollarMath(markdown: string): string {
  if (!markdown.includes("$") && !markdown.includes("\\(") && !markdown.includes("\\[")) return markdown;
  let fence: string | null = null;
  return markdown
    .split("\n")
    .flatMap((line) => {
      const inCode = fence !== null;
      fence = fenceAfter(line, fence);
      return inCode || fence !== null ? [line] : rewriteLine(escapeLoneDollars(line));
    })
    .join("\n");
}
