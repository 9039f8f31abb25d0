// KaTeX with its styles and fonts, and the Markdown math syntax: a part of its own, which the
// workspace requests once it is itself loading, so the first page's list of files stays as it is.
import "katex/dist/katex.min.css";
import rehypeKatex from "rehype-katex";
import remarkMath from "remark-math";

export { rehypeKatex, remarkMath };
