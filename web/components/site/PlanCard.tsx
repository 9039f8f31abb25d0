import { Sparkles } from "lucide-react";
import { motion } from "motion/react";
import { cn } from "@/lib/utils";
import { riseIn } from "./entrance";
import type { Plan } from "./pricingContent";

/** One plan of the pricing page: no price yet, and nothing to choose. */
export function PlanCard({ plan, index }: { plan: Plan; index: number }) {
  const Icon = plan.icon;
  return (
    <motion.div
      {...riseIn(20, 0.4, 0.3 + 0.1 * index)}
      data-testid="plan-card"
      className={cn(
        "relative rounded-2xl border p-6 text-center",
        plan.card,
        plan.highlighted && "shadow-glow ring-1 ring-brand-secondary/20",
      )}
    >
      {plan.highlighted && (
        // Straddles the top edge: its top stands 0.75 rem above the card.
        <span
          data-testid="plan-badge"
          className="bg-gradient-brand absolute -top-3 left-1/2 flex -translate-x-1/2 items-center gap-1 rounded-full px-3 py-1 text-[10px] font-bold text-white"
        >
          <Sparkles size={10} />
          POPULAR
        </span>
      )}
      <div className={cn("mx-auto mb-3 flex h-12 w-12 items-center justify-center rounded-xl", plan.tile)}>
        <Icon size={22} />
      </div>
      <h3 className="mb-1 text-lg font-bold text-foreground">{plan.name}</h3>
      <p className="text-xs text-muted-foreground">{plan.description}</p>
      <span className="mt-4 inline-block rounded-lg border border-border px-3 py-1.5 text-[11px] text-muted-foreground">
        Price TBA
      </span>
    </motion.div>
  );
}
