import { motion } from "motion/react";
import type { ComingFeature } from "./pricingContent";

/** One feature of the pricing page's "What's Coming" list. */
export function ComingFeatureItem({ feature, index }: { feature: ComingFeature; index: number }) {
  const Icon = feature.icon;
  return (
    // Moves in from the left on the default curves, whatever the direction.
    <motion.div
      initial={{ opacity: 0, x: -10 }}
      animate={{ opacity: 1, x: 0 }}
      transition={{ delay: 0.6 + 0.1 * index }}
      data-testid="coming-feature"
      className="flex items-start gap-3 rounded-2xl border border-border bg-surface p-4"
    >
      <div className="flex h-9 w-9 shrink-0 items-center justify-center rounded-xl bg-brand-secondary/10 text-brand-secondary">
        <Icon size={18} />
      </div>
      <div>
        <h3 className="text-sm font-medium text-foreground">{feature.title}</h3>
        <p className="mt-0.5 text-[11px] text-muted-foreground">{feature.description}</p>
      </div>
    </motion.div>
  );
}
