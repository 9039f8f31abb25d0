// Models write math between \( \) and \[ \] as often as between dollars; the Markdown math
// syntax knows only dollars, and reads "\(" as an escaped parenthesis. Rewritten before parsing,
// outside code, so that both kinds of delimiters give the same formula.
import { fenceAfter } from "./markdownBlocks";

// A code span is passed over; the delimiters on one line become dollars.
const INLINE = /(`+)[^`][\s\S]*?\1|\\\((.+?)\\\)|\\\[(.+?)\\\]/g;
const DISPLAY_LINE = /^(\s*)\\\[(.*)\\\]\s*$/;
const OPEN = /^\s*\\\[\s*$/;
const CLOSE = /^\s*\\\]\s*$/;

function rewriteLine(line: string): string[] {
  const display = DISPLAY_LINE.exec(line);
  if (display) return [`${display[1]}$$`, `${display[1]}${display[2]}`, `${display[1]}$$`];
  if (OPEN.test(line) || CLOSE.test(line)) return [line.replace(/\\[[\]]/, "$$$$")];
  return [line.replace(INLINE, (span, _ticks, inline?: string, display?: string) =>
    inline !== undefined ? `$${inline}$` : display !== undefined ? `$$${display}$$` : span,
  )];
}

/** `markdown` with \( \) and \[ \] outside code written as $ $ and $$ $$. */
export function dollarMath(markdown: string): string {
  if (!markdown.includes("\\(") && !markdown.includes("\\[")) return markdown;
  let fence: string | null = null;
  return markdown
    .split("\n")
    .flatMap((line) => {
      const inCode = fence !== null;
      fence = fenceAfter(line, fence);
      return inCode || fence !== null ? [line] : rewriteLine(line);
    })
    .join("\n");
}
