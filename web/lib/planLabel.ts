import type { Translator } from "@/i18n";

/** A plan as the user reads it, wherever it is shown: the paid ones by name, the free one translated. */
export function planLabel(plan: string | undefined, t: Translator["t"]): string {
  if (plan === "pro") return "Pro";
  if (plan === "enterprise") return "Enterprise";
  return t("freePlan");
}
