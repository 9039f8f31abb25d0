"use client";

import { MotionConfig } from "motion/react";
import type { ReactNode } from "react";

/**
 * The motion settings of a page: with the system's "reduce motion" preference, movement
 * (positions, scale, layout) is skipped and only fades remain. Each page that animates wraps its
 * content in this, rather than the root layout, so that `/` does not load the motion library.
 */
export function MotionRoot({ children }: { children: ReactNode }) {
  return <MotionConfig reducedMotion="user">{children}</MotionConfig>;
}
