"use client";

import { ArrowLeft, Download, Monitor } from "lucide-react";
import { motion } from "motion/react";
import Link from "next/link";
import { Logo } from "@/components/host/Logo";
import { useTranslation } from "@/i18n";
import { cn } from "@/lib/utils";
import { INSTALLER_PATH, SELLING_POINTS } from "./downloadContent";
import { DEFAULT_EASE, fadeInAfter, riseIn, riseInAfter } from "./entrance";
import { PageDecoration } from "./PageDecoration";
import { RequirementsCard } from "./RequirementsCard";
import { SellingPointCard } from "./SellingPointCard";

/** Offers the Windows installer that the bundle carries, with selling points and requirements. */
export function DownloadPage() {
  const { t, isRTL } = useTranslation();

  return (
    <main data-testid="download-page" dir={isRTL ? "rtl" : "ltr"} className="relative min-h-full bg-background">
      <PageDecoration from="edges" size="h-[500px] w-[500px]" fixed />

      <header className="relative z-10 flex items-center justify-between px-6 py-6 md:px-12">
        <Link
          href="/"
          className={cn("flex items-center gap-2 text-sm text-muted-foreground transition-colors hover:text-foreground", DEFAULT_EASE)}
        >
          <ArrowLeft size={18} />
          {t("downloadBack")}
        </Link>
        <div className="flex items-center gap-2">
          <Logo width={32} height={32} />
          <span className="text-gradient text-sm font-semibold">{t("appName")}</span>
        </div>
      </header>

      <div className="relative z-10 mx-auto max-w-4xl px-6 py-12 md:py-20">
        <motion.section {...riseIn(30, 0.6)} className="mb-16 text-center">
          <motion.div
            initial={{ scale: 0.5, opacity: 0 }}
            animate={{ scale: 1, opacity: 1 }}
            transition={{ type: "spring", stiffness: 200, damping: 10, mass: 1, delay: 0.2 }}
            data-testid="download-logo"
            className="relative mx-auto mb-8 h-32 w-32"
          >
            <div className="absolute inset-0 scale-150 animate-pulse-soft rounded-full bg-brand-secondary/10" />
            <Logo width={128} height={128} className="relative drop-shadow-[0_25px_25px_rgba(0,0,0,0.15)]" />
          </motion.div>
          {/* Set solid (line height 1 from 768 px): the padding gives descenders, long in
              Arabic, a box to be painted in, and the margin keeps the 1 rem gap below. */}
          <h1 className="text-gradient mb-[calc(1rem-0.25em)] pb-[0.25em] text-4xl font-bold md:text-5xl">
            {t("downloadApp")}
          </h1>
          <p className="mx-auto mb-10 max-w-xl text-lg text-muted-foreground">{t("downloadDesc")}</p>

          <motion.div {...riseInAfter(20, 0.4)}>
            {/* An ordinary file download: the page stays where it is. */}
            <a
              href={INSTALLER_PATH}
              download
              className="bg-gradient-brand inline-flex items-center gap-3 rounded-2xl px-8 py-4 text-lg font-semibold text-white shadow-glow transition-all duration-300 hover:scale-105 hover:shadow-glow-lg active:scale-95"
            >
              <Download size={24} />
              {t("downloadWindows")}
            </a>
            <p className="mt-3 flex items-center justify-center gap-2 text-xs text-muted-foreground">
              <Monitor size={14} />
              {t("downloadSize")}
            </p>
          </motion.div>
        </motion.section>

        <motion.div {...fadeInAfter(0.6)} className="mb-16 grid grid-cols-1 gap-4 sm:grid-cols-2">
          {SELLING_POINTS.map((point, index) => (
            <SellingPointCard key={point.title} point={point} index={index} />
          ))}
        </motion.div>

        <RequirementsCard />
      </div>
    </main>
  );
}
