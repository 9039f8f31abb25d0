"use client";

import { Cpu, Globe, Heart, Info, type LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import { Logo } from "@/components/host/Logo";
import { useTranslation } from "@/i18n";
import { cn } from "@/lib/utils";
import { SettingsCard } from "./SettingsCard";


function AboutCard({ icon: Icon, tint, title, children }: { icon: LucideIcon; tint: string; title: string; children: ReactNode }) {
  return (
    <SettingsCard data-testid="about-card">
      <div className="mb-2 flex items-center gap-3">
        <span className={cn("flex size-8 items-center justify-center rounded-lg", tint)}>
          <Icon size={16} aria-hidden />
        </span>
        <h3 className="text-sm font-medium text-foreground">{title}</h3>
      </div>
      <div className="text-xs leading-relaxed text-muted-foreground">{children}</div>
    </SettingsCard>
  );
}

/** The product, its version and what it is built with; texts without a key read the same in both languages. */
export function AboutTab() {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col gap-6">
      <div className="flex flex-col items-center py-4 text-center">
        <Logo width={96} height={96} className="mb-4 size-24 drop-shadow-lg" />
        <h2 className="text-gradient mb-1 text-xl font-bold">Nakhlora AI</h2>
        <div className="mb-2 flex items-center justify-center gap-2">
          <span className="rounded-full bg-brand-secondary/20 px-2 py-0.5 text-[10px] font-bold tracking-wider text-brand-secondary uppercase">
            BETA
          </span>
          <span className="text-xs text-muted-foreground">v1.0</span>
        </div>
        <p className="max-w-sm text-sm text-muted-foreground">Your intelligent AI assistant platform</p>
      </div>
      <div className="flex flex-col gap-3">
        <AboutCard icon={Info} tint="bg-brand-secondary/10 text-brand-secondary" title={t("version")}>
          {/* The English part isolated, so its parentheses stay in place in a right-to-left layout. */}
          {t("version")} <bdi>1.0 — First Release (2026)</bdi>
        </AboutCard>
        <AboutCard icon={Cpu} tint="bg-[#a855f7]/10 text-[#a855f7]" title={t("builtWith")}>
          {t("builtWith")} <span className="font-medium text-foreground">{t("poweredBy")}</span>
        </AboutCard>
        <AboutCard icon={Heart} tint="bg-[#10b981]/10 text-[#10b981]" title="Development">
          <bdi>We are actively working on developing and improving the platform. New features and updates are coming soon!</bdi>
        </AboutCard>
        <AboutCard icon={Globe} tint="bg-[#f59e0b]/10 text-[#f59e0b]" title="Technology Stack">
          <ul className="-mt-1 flex flex-wrap gap-1.5">
            {/* What the product is made of (the desktop host, then the pages): the text table's one list. */}
            {t("techStack").split(" • ").map((chip) => (
              <li
                key={chip}
                className="rounded-lg border border-border bg-surface px-2 py-1 text-[10px] font-medium text-muted-foreground"
              >
                {chip}
              </li>
            ))}
          </ul>
        </AboutCard>
      </div>
    </div>
  );
}
