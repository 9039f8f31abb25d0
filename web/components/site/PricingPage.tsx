"use client";

import { ArrowLeft, Clock, Rocket } from "lucide-react";
import { motion } from "motion/react";
import { Logo } from "@/components/host/Logo";
import { cn } from "@/lib/utils";
import { ComingFeatureItem } from "./ComingFeatureItem";
import { DEFAULT_EASE, fadeInAfter, riseIn } from "./entrance";
import { MotionLink } from "./MotionLink";
import { PageDecoration } from "./PageDecoration";
import { PlanCard } from "./PlanCard";
import { COMING_FEATURES, PLANS } from "./pricingContent";

/**
 * Announces the plans as coming soon. Every text is English in both languages; only the
 * direction follows the language. Reads and writes nothing in the store.
 */
export function PricingPage() {
  return (
    <main data-testid="pricing-page" className="relative min-h-full bg-background">
      <PageDecoration from="edges" />
      <div className="relative z-10 mx-auto max-w-4xl px-4 py-12">
        <MotionLink
          href="/"
          whileHover={{ x: -3 }}
          className={cn("mb-8 inline-flex items-center gap-2 text-sm text-muted-foreground hover:text-foreground", "transition-colors", DEFAULT_EASE)}
        >
          <ArrowLeft size={16} />
          Back to Chat
        </MotionLink>

        <motion.section {...riseIn(20, 0.5)} className="mb-12 text-center">
          <Logo width={80} height={80} className="mx-auto mb-5" />
          <div className="mb-4 flex items-center justify-center gap-2">
            <Clock size={20} className="text-brand-secondary" />
            <span className="rounded-full bg-brand-secondary/10 px-3 py-1 text-sm font-medium text-brand-secondary">
              Coming Soon
            </span>
          </div>
          <h1 className="text-gradient mb-3 text-4xl font-bold">Subscription Plans</h1>
          {/* English in both languages: keep its closing mark at its end in a right-to-left page. */}
          <p dir="auto" className="mx-auto max-w-lg text-base leading-relaxed text-muted-foreground">
            We&apos;re building our own custom payment gateway to bring you the best subscription experience. Stay
            tuned!
          </p>
        </motion.section>

        <motion.div
          {...riseIn(20, 0.5, 0.2)}
          data-testid="plan-grid"
          className="mb-12 grid grid-cols-1 gap-4 md:grid-cols-3"
        >
          {PLANS.map((plan, index) => (
            <PlanCard key={plan.name} plan={plan} index={index} />
          ))}
        </motion.div>

        <motion.section {...riseIn(20, 0.5, 0.5)} className="mb-12">
          <h2 className="mb-6 text-center text-xl font-bold text-foreground">What&apos;s Coming</h2>
          <div data-testid="coming-grid" className="grid grid-cols-1 gap-3 sm:grid-cols-2">
            {COMING_FEATURES.map((feature, index) => (
              <ComingFeatureItem key={feature.title} feature={feature} index={index} />
            ))}
          </div>
        </motion.section>

        <motion.section
          {...fadeInAfter(0.8)}
          data-testid="launch-box"
          className="rounded-[1.25rem] border border-brand-secondary/20 bg-linear-to-br/srgb from-brand-secondary/5 to-brand-accent/5 p-8 text-center"
        >
          <Rocket size={32} className="mx-auto mb-3 text-brand-secondary" />
          <h3 className="mb-2 text-lg font-bold text-foreground">Get Notified When We Launch</h3>
          <p dir="auto" className="mx-auto mb-5 max-w-md text-sm text-muted-foreground">
            We&apos;re working hard to integrate our custom payment solution. Be the first to know when premium plans
            are available.
          </p>
          <MotionLink
            href="/"
            whileHover={{ scale: 1.02 }}
            whileTap={{ scale: 0.98 }}
            className="bg-gradient-brand inline-block rounded-xl px-6 py-2.5 text-sm font-medium text-white shadow-glow"
          >
            Back to Chat
          </MotionLink>
        </motion.section>
      </div>
    </main>
  );
}
