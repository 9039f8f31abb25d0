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

// Letters (with their marks), digits and spaces, and the punctuation of running text in Latin and
// Arabic script that Markdown gives no meaning to on one line; a hyphen only after the first
// character (a line that starts with one is a list item).
const PLAIN_WORDS = /^[\p{L}\p{M}\p{N}][\p{L}\p{M}\p{N} ,.?!;:'"،؛؟-]*$/u;

/**
 * Whether Markdown makes of `text` one paragraph of exactly its characters: one line of words
 * and plain punctuation, without spaces around it, that opens no ordered list ("1.") and holds
 * no address that would become a link ("www.palm"; an e-mail address needs an "@").
 */
export function isPlainParagraph(text: string): boolean {
  return PLAIN_WORDS.test(text) && !text.endsWith(" ") && !/^\p{N}+\./u.test(text) && !/www\./i.test(text);
}
