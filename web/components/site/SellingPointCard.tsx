import { motion } from "motion/react";
import { useTranslation } from "@/i18n";
import { cn } from "@/lib/utils";
import type { SellingPoint } from "./downloadContent";
import { DEFAULT_EASE, riseInAfter } from "./entrance";

export function SellingPointCard({ point, index }: { point: SellingPoint; index: number }) {
  const { t } = useTranslation();
  const Icon = point.icon;
  return (
    <motion.div
      {...riseInAfter(20, 0.7 + 0.1 * index)}
      data-testid="selling-point"
      className={cn(
        "flex items-start gap-4 rounded-2xl border border-border bg-surface p-5 transition-shadow hover:shadow-soft",
        DEFAULT_EASE,
      )}
    >
      <div className={cn("rounded-xl p-3", point.colour)}>
        <Icon size={20} />
      </div>
      <div>
        <h3 className="mb-1 text-sm font-semibold text-foreground">{t(point.title)}</h3>
        <p className="text-xs leading-relaxed text-muted-foreground">{t(point.description)}</p>
      </div>
    </motion.div>
  );
}
