// The Markdown pipeline of a reply: the GitHub extensions and math, KaTeX, then the direction
// pass, which sees KaTeX's output as the isolated formulas it is.
import rehypeKatex from "rehype-katex";
import remarkGfm from "remark-gfm";
import remarkMath from "remark-math";
import type { PluggableList } from "unified";
import { rehypeDirection } from "./rehypeDirection";
import { showBrokenMath, wrapMath } from "./rehypeMath";
import type { Direction } from "./textDirection";

export const replyRemarkPlugins: PluggableList = [remarkGfm, remarkMath];

// Arabic words inside a formula are drawn, not warned about.
const katexOptions = { strict: "ignore" as const };

/** The rehype plugins for a document whose blocks fall back to `fallback`, or all read `force`. */
export function replyRehypePlugins(fallback: Direction, force?: Direction): PluggableList {
  return [wrapMath, [rehypeKatex, katexOptions], showBrokenMath, [rehypeDirection, { fallback, force }]];
}
