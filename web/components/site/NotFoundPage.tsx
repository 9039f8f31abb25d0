"use client";

import { ArrowLeft, House } from "lucide-react";
import { motion } from "motion/react";
import { useRouter } from "next/navigation";
import { Logo } from "@/components/host/Logo";
import { riseIn } from "./entrance";
import { MotionLink } from "./MotionLink";
import { PageDecoration } from "./PageDecoration";

const BUTTON = "flex items-center gap-2 rounded-xl px-5 py-2.5 text-sm";

/** Shown for a route that has no page. Its texts are English in both languages. */
export function NotFoundPage() {
  const router = useRouter();

  return (
    <main
      data-testid="not-found"
      className="relative flex min-h-full items-center justify-center bg-background p-4"
    >
      <PageDecoration from="third" />
      <motion.div {...riseIn(20, 0.5)} className="relative z-10 w-full max-w-md text-center">
        <motion.div
          animate={{ y: [0, -10, 0] }}
          transition={{ duration: 3, ease: "easeInOut", repeat: Infinity }}
          className="mb-6 flex justify-center"
        >
          <Logo width={96} height={96} className="drop-shadow-lg" />
        </motion.div>
        <h1 className="text-gradient mb-4 text-7xl leading-none font-bold">404</h1>
        <h2 className="mb-2 text-xl font-semibold text-foreground">Page Not Found</h2>
        {/* English in both languages: keep its full stop at its end in a right-to-left page. */}
        <p dir="auto" className="mb-8 text-sm text-muted-foreground">
          The page you&apos;re looking for doesn&apos;t exist or has been moved.
        </p>
        <div className="flex items-center justify-center gap-3">
          <MotionLink
            href="/"
            data-testid="not-found-home"
            whileHover={{ scale: 1.02 }}
            whileTap={{ scale: 0.98 }}
            className={`${BUTTON} bg-gradient-brand font-medium text-white shadow-glow`}
          >
            <House size={16} />
            Go Home
          </MotionLink>
          <button
            type="button"
            data-testid="not-found-back"
            onClick={() => router.back()}
            className={`${BUTTON} border border-border bg-surface text-foreground transition-colors duration-150 hover:bg-surface-hover`}
          >
            <ArrowLeft size={16} />
            Go Back
          </button>
        </div>
      </motion.div>
    </main>
  );
}
