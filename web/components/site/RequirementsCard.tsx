import { Check, Monitor } from "lucide-react";
import { motion } from "motion/react";
import { useTranslation } from "@/i18n";
import { REQUIREMENTS } from "./downloadContent";
import { fadeInAfter } from "./entrance";

export function RequirementsCard() {
  const { t } = useTranslation();
  return (
    <motion.section
      {...fadeInAfter(1.1)}
      data-testid="requirements"
      className="mb-16 rounded-2xl border border-border bg-surface p-6 md:p-8"
    >
      <h2 className="mb-4 flex items-center gap-2 text-lg font-semibold text-foreground">
        <Monitor size={18} className="text-brand-secondary" />
        {t("requirementsHeading")}
      </h2>
      <ul className="grid grid-cols-1 gap-3 md:grid-cols-2">
        {REQUIREMENTS.map((requirement) => (
          <li
            key={requirement.label}
            data-testid="requirement"
            className="flex items-center gap-3 rounded-xl bg-surface-secondary p-3"
          >
            <Check size={14} className="shrink-0 text-[#10B981]" />
            <span className="text-xs text-foreground">
              <span className="font-medium">{t(requirement.label)}:</span>{" "}
              {/* Isolated, so that "4 GB" does not turn into "GB 4" in a right-to-left row. */}
              <bdi className="text-muted-foreground">{requirement.value}</bdi>
            </span>
          </li>
        ))}
      </ul>
    </motion.section>
  );
}
