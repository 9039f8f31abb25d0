"use client";

import { motion } from "motion/react";
import { Logo } from "@/components/host/Logo";
import { useTranslation } from "@/i18n";
import { greetingKey } from "@/lib/greeting";
import { useAppStore } from "@/store";
import { SuggestionCard } from "./SuggestionCard";
import { SUGGESTIONS } from "./suggestions";

const KEY_CAP = "rounded border border-border bg-surface px-1.5 py-0.5 font-mono text-[10px]";

/** What an empty conversation shows: the greeting, six suggestions and the key hints. */
export function WelcomeScreen({ onSend }: { onSend: (text: string) => void }) {
  const { t } = useTranslation();
  const name = useAppStore((state) => state.user?.name);
  // Read at each render; no timer refreshes it: any change of the page (a sent message, a new
  // conversation, the language) renders it again, and an idle page is not woken for it.
  const greeting = t(greetingKey(new Date().getHours()));

  return (
    <motion.div
      data-testid="welcome-screen"
      initial={{ opacity: 0 }}
      animate={{ opacity: 1 }}
      exit={{ opacity: 0 }}
      className="flex min-h-full flex-col items-center justify-center px-4 py-12"
    >
      <motion.div
        initial={{ opacity: 0, scale: 0.8 }}
        animate={{ opacity: 1, scale: 1 }}
        transition={{ delay: 0.1, duration: 0.5, ease: "easeOut" }}
        className="mb-10 text-center"
      >
        <div className="relative mx-auto mb-5 size-28">
          <div className="animate-pulse-soft absolute inset-0 scale-125 rounded-full bg-brand-secondary/10" />
          <Logo
            width={112}
            height={112}
            alt="Nakhlora AI Logo"
            className="relative [filter:drop-shadow(0_10px_8px_rgb(0_0_0/0.04))_drop-shadow(0_4px_3px_rgb(0_0_0/0.1))]"
          />
        </div>
        <h1 data-testid="greeting" className="text-gradient mb-2 text-3xl font-bold">
          {greeting}, <bdi>{name || "User"}</bdi>!
        </h1>
        <p className="mx-auto max-w-md text-sm text-muted-foreground">{t("welcomeSubtitle")}</p>
      </motion.div>

      <div className="grid w-full max-w-3xl grid-cols-1 gap-3 sm:grid-cols-2 lg:grid-cols-3">
        {SUGGESTIONS.map((suggestion, position) => (
          <SuggestionCard key={suggestion.title} suggestion={suggestion} position={position} t={t} onSend={onSend} />
        ))}
      </div>

      <motion.div
        initial={{ opacity: 0 }}
        animate={{ opacity: 1 }}
        transition={{ delay: 0.8 }}
        className="mt-8 flex items-center gap-4 text-[11px] text-muted-foreground"
      >
        <span className="flex items-center gap-1">
          <kbd className={KEY_CAP}>Enter</kbd>
          {t("enterToSend")}
        </span>
        <span className="flex items-center gap-1">
          <kbd className={KEY_CAP}>Shift+Enter</kbd>
          {t("shiftEnterNewLine")}
        </span>
      </motion.div>
    </motion.div>
  );
}
