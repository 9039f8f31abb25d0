"use client";

import { BookOpen, Code, Key, Shield, Terminal, type LucideIcon } from "lucide-react";
import { useTranslation, type TranslationKey } from "@/i18n";
import { ConnectModelCard } from "./ConnectModelCard";
import { TabHeading } from "./TabHeading";

const COMING: readonly { icon: LucideIcon; label: TranslationKey }[] = [
  { icon: Key, label: "apiKey" },
  { icon: BookOpen, label: "documentation" },
  { icon: Terminal, label: "codeExamples" },
  { icon: Shield, label: "rateLimits" },
];

/** The connection to the user's own model server, and what the API will offer (labels only). */
export function ApiTab() {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col gap-6">
      <div>
        <TabHeading>{t("apiDocs")}</TabHeading>
        <p className="mt-1 text-xs text-muted-foreground">{t("apiComingSoonDesc")}</p>
      </div>
      <ConnectModelCard />
      <div className="flex flex-col items-center px-4 py-8 text-center">
        <div className="mb-4 flex size-16 items-center justify-center rounded-2xl bg-brand-secondary/10">
          <Code size={28} className="text-brand-secondary" aria-hidden />
        </div>
        <h3 className="mb-2 text-lg font-bold text-foreground">{t("comingSoon")}</h3>
        <p className="mb-6 max-w-sm text-sm leading-relaxed text-muted-foreground">{t("apiComingSoonDesc")}</p>
        <ul className="flex w-full max-w-sm flex-col gap-2 text-start">
          {COMING.map(({ icon: Icon, label }) => (
            <li key={label} className="flex items-center gap-3 rounded-xl border border-border bg-surface-secondary p-3">
              <Icon size={14} className="shrink-0 text-brand-secondary" aria-hidden />
              <span className="text-xs text-muted-foreground">{t(label)}</span>
            </li>
          ))}
        </ul>
      </div>
    </div>
  );
}
