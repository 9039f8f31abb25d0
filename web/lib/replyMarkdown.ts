// The Markdown pipeline of a reply: the GitHub extensions and math, KaTeX, then the direction
// pass, which sees KaTeX's output as the isolated formulas it is.
import remarkGfm from "remark-gfm";
import type { PluggableList } from "unified";
import { rehypeDirection } from "./rehypeDirection";
import { showBrokenMath, wrapMath } from "./rehypeMath";
import type { Direction } from "./textDirection";

type MathModule = typeof import("./replyMath");
let math: MathModule | null = null;
let loading: Promise<MathModule> | null = null;

const waiting = new Set<() => void>();

/**
 * Loads KaTeX once, when first asked (by the signed-in workspace as it first draws, not when
 * it is fetched ahead on the sign-in page). Replies drawn before it is here show their
 * formulas as written, and are drawn again once it is (see subscribeReplyMath).
 */
export function loadReplyMath(): Promise<MathModule> {
  if (loading === null) {
    const styled = typeof document === "undefined" ? null : linkKatexStyles();
    loading = import("./replyMath").then(async (loaded) => {
      await styled;
      math = loaded;
      for (const listener of waiting) listener();
      return loaded;
    });
    // KaTeX's copy handler makes a copied selection that holds a formula give its TeX source;
    // it listens on the document, which tests outside a browser do not have.
    if (styled) void import("katex/contrib/copy-tex");
  }
  return loading;
}

const KATEX_STYLES = "/katex/katex.min.css";

/**
 * Links KaTeX's style sheet, which the build copies from the npm package with its fonts (see
 * scripts/katex-assets.mjs); settles once it has loaded or failed: without it a formula is
 * still drawn, only plainer.
 */
function linkKatexStyles(): Promise<void> {
  return new Promise((settle) => {
    const link = document.createElement("link");
    link.rel = "stylesheet";
    link.href = KATEX_STYLES;
    link.onload = link.onerror = () => settle();
    document.head.append(link);
  });
}

/** Whether KaTeX is here. */
export const replyMathLoaded = (): boolean => math !== null;

/** Calls `listener` once KaTeX is here, asking for it first; returns the way to stop listening. */
export function subscribeReplyMath(listener: () => void): () => void {
  waiting.add(listener);
  void loadReplyMath();
  return () => waiting.delete(listener);
}

// Arabic words inside a formula are drawn, not warned about.
const katexOptions = { strict: "ignore" as const };

const withoutMath: PluggableList = [remarkGfm];
let withMath: PluggableList | null = null;

/** The remark plugins: the GitHub extensions, and the math syntax for a text with formulas once KaTeX is here. */
export function replyRemarkPlugins(hasMath = true): PluggableList {
  if (!hasMath || math === null) return withoutMath;
  return (withMath ??= [remarkGfm, math.remarkMath]);
}

/**
 * The rehype plugins for a document whose blocks fall back to `fallback`, or all read `force`;
 * KaTeX's passes for a text with formulas.
 */
export function replyRehypePlugins(fallback: Direction, force?: Direction, hasMath = true): PluggableList {
  const direction: PluggableList = [[rehypeDirection, { fallback, force }]];
  return hasMath && math ? [wrapMath, [math.rehypeKatex, katexOptions], showBrokenMath, ...direction] : direction;
}
