import { ar, en } from "../../../i18n/translations";

/** The two interface languages with the texts each must show. */
export const LANGUAGES = [
  { code: "en", dir: "ltr", t: en },
  { code: "ar", dir: "rtl", t: ar },
] as const;

export type LanguageCase = (typeof LANGUAGES)[number];
