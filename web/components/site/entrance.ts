import type { MotionProps } from "motion/react";

// Motion's own defaults are the system's default motion; these only add the timings
// the site pages name.

/** Fades in while rising `distance` px into place, as a tween easing out over `duration` s. */
export function riseIn(distance: number, duration: number, delay = 0): MotionProps {
  return {
    initial: { opacity: 0, y: distance },
    animate: { opacity: 1, y: 0 },
    transition: { duration, delay, ease: "easeOut" },
  };
}

/** Fades in while rising `distance` px, on the default curves, after `delay` s. */
export function riseInAfter(distance: number, delay: number): MotionProps {
  return { initial: { opacity: 0, y: distance }, animate: { opacity: 1, y: 0 }, transition: { delay } };
}

/** Fades in on the default curve after `delay` s. */
export function fadeInAfter(delay: number): MotionProps {
  return { initial: { opacity: 0 }, animate: { opacity: 1 }, transition: { delay } };
}

/** The default motion's duration and curve, for hover changes made by CSS transitions. */
export const DEFAULT_EASE = "duration-300 ease-[cubic-bezier(0.25,0.1,0.35,1)]";
