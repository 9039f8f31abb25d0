// Rules of drawn message content that need no drawing: which language a fenced block names,
// the code it holds, and which link addresses survive.

export { defaultUrlTransform as safeUrl } from "react-markdown";

/**
 * The language a fenced block names: the first run of letters, digits and underscores after
 * "language-" in the class the parser gives its code element ("language-shell-session" is
 * "shell", "language-f#" is "f"); null for code without one (inline code, bare fences).
 */
export function codeLanguage(className: string | undefined): string | null {
  return /language-(\w+)/.exec(className ?? "")?.[1] ?? null;
}

/** The parser ends a block's text with a line break of its own; the code is what comes before. */
export function blockCode(text: string): string {
  return text.endsWith("\n") ? text.slice(0, -1) : text;
}
