import type { TranslationKey } from "@/i18n";

/** The welcome screen's greeting for an hour of the local clock (0 to 23). */
export function greetingKey(hour: number): TranslationKey {
  if (hour < 12) return "goodMorning";
  if (hour < 18) return "goodAfternoon";
  return "goodEvening";
}
