// Runs of a sentence that read left to right whatever the sentence around them: web and mail
// addresses, file paths, version numbers and numbers with units. Drawn in a paragraph of the
// other direction without isolation, the bidirectional algorithm joins their digits and dots
// to the punctuation beside them, and a sentence's full stop lands inside the version number.
import { countLetters, NO_LETTERS, addLetters, type Letters } from "./textDirection";

// Punctuation that ends a sentence or a clause rather than the run before it.
const TRAILING = /[.,;:!?،؛؟)\]}'"»]+$/u;

const RUN = new RegExp(
  [
    // Web addresses, with or without the scheme.
    String.raw`(?:https?:\/\/|www\.)[^\s<>]+`,
    // Mail addresses.
    String.raw`[\w.+-]+@[\w-]+(?:\.[\w-]+)+`,
    // Paths: a drive or a root, home or dot start, or two ASCII names joined by a slash.
    String.raw`(?:[A-Za-z]:\\|~\/|\.{1,2}\/|\/)?[\w@.-]+(?:[\/\\][\w@.-]+)+[\/\\]?`,
    String.raw`(?:~|\.{1,2})?\/[\w@.-]+`,
    // Numbers with a unit, and version numbers (two dots or more, or a "v" before them).
    String.raw`\d+(?:[.,]\d+)?\s?(?:%|°[CF]|(?:[kKMGT]i?)?B\b|[kMG]?Hz\b|ms\b|px\b|rem\b|em\b|pt\b|fps\b|[km]m\b|kg\b|mg\b|ml\b|min\b|[smhg]\b)`,
    String.raw`\bv?\d+(?:\.\d+){2,}(?:-[\w.]+)?\b|\bv\d+(?:\.\d+)*\b`,
  ].join("|"),
  "gu",
);

/** Where a run that reads left to right starts and ends (exclusive) in a text. */
export interface Run {
  start: number;
  end: number;
}

/** The isolated runs of `text`, in order, without the sentence punctuation that follows them. */
export function isolatedRuns(text: string): Run[] {
  // Every run holds a digit, a slash, an "@" or a "www.": a text without one has none.
  if (!/[\d/\\@]|www\./.test(text)) return [];
  const runs: Run[] = [];
  for (const match of text.matchAll(RUN)) {
    const run = match[0].replace(TRAILING, "");
    if (run.length > 0) runs.push({ start: match.index, end: match.index + run.length });
  }
  return runs;
}

/** The letters of `text` that count for its direction: those outside its isolated runs. */
export function proseLetters(text: string, runs: readonly Run[] = isolatedRuns(text)): Letters {
  if (runs.length === 0) return countLetters(text);
  let letters = NO_LETTERS;
  let from = 0;
  for (const { start, end } of runs) {
    letters = addLetters(letters, countLetters(text.slice(from, start)));
    from = end;
  }
  return addLetters(letters, countLetters(text.slice(from)));
}
