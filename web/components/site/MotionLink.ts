"use client";

import { motion } from "motion/react";
import Link from "next/link";

/** A client-side link with motion's hover, press and entrance props. */
export const MotionLink = motion.create(Link);
