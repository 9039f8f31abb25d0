import { motion } from "motion/react";
import { cn } from "@/lib/utils";
import type { PageLanguage, SellingPoint } from "./downloadContent";
import { DEFAULT_EASE, riseInAfter } from "./entrance";

export function SellingPointCard({ point, index, language }: { point: SellingPoint; index: number; language: PageLanguage }) {
  const Icon = point.icon;
  const text = point[language];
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
        <h3 className="mb-1 text-sm font-semibold text-foreground">{text.title}</h3>
        <p className="text-xs leading-relaxed text-muted-foreground">{text.description}</p>
      </div>
    </motion.div>
  );
}
