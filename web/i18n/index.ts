import { useAppStore } from "@/store";
import { ar, en, type TranslationKey } from "./translations";

export { ar, en, type TranslationKey } from "./translations";

export const translations: Readonly<Record<string, Readonly<Record<string, string>>>> = { en, ar };

// Own properties only: keys such as "constructor" must not reach Object.prototype.
function lookup<T>(map: Readonly<Record<string, T>> | undefined, key: string): T | undefined {
  return map && Object.hasOwn(map, key) ? map[key] : undefined;
}

/**
 * The text of a key in a language; falls back to English when the language or the
 * text is missing or empty, and to the key itself when English has none either.
 */
export function translate(lang: string, key: string, table = translations): string {
  return lookup(lookup(table, lang), key) || lookup(table.en, key) || key;
}

export interface Translator {
  t: (key: TranslationKey) => string;
  lang: string;
  isRTL: boolean;
}

// One translator per language, so `t` keeps its identity between renders.
const translators = new Map<string, Translator>();

export function translatorFor(lang: string): Translator {
  let translator = translators.get(lang);
  if (!translator) {
    translator = { t: (key) => translate(lang, key), lang, isRTL: lang === "ar" };
    translators.set(lang, translator);
  }
  return translator;
}

/** Texts in the store's current language; re-renders the caller when the language changes. */
export function useTranslation(): Translator {
  return translatorFor(useAppStore((state) => state.language));
}
