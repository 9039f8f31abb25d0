"use client";

import { Download } from "lucide-react";
import Link from "next/link";
import { useTranslation } from "@/i18n";

/**
 * The sidebar's link to the download page. A client-side link, as the site's other links: the
 * document and its store stay, so the page's way back finds the user signed in and the
 * conversation where it was.
 */
export function DownloadCard() {
  const { t } = useTranslation();
  return (
    <div className="px-3 pb-2">
      <Link
        href="/download"
        // Fetched on the click, not on sight: signing in loads nothing beyond the workspace.
        prefetch={false}
        data-testid="download-card"
        className="group flex w-full items-center gap-3 rounded-xl border border-brand-secondary/20 bg-linear-to-r from-brand-secondary/10 to-brand-accent/10 px-4 py-2.5 text-sm text-foreground transition-all duration-200 hover:border-brand-secondary/40"
      >
        <Download size={16} className="shrink-0 text-brand-secondary transition-transform group-hover:scale-110" />
        <span className="min-w-0">
          <span className="block text-xs font-medium">{t("downloadApp")}</span>
          <span className="block truncate text-[10px] text-muted-foreground">{t("downloadDesc")}</span>
        </span>
      </Link>
    </div>
  );
}
