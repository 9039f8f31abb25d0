"use client";

import { Menu, Plus } from "lucide-react";
import { motion } from "motion/react";
import { Logo } from "@/components/host/Logo";
import { useTranslation } from "@/i18n";
import { useAppStore } from "@/store";
import { BetaBadge } from "./BetaBadge";

/** The button that opens the sidebar; the floating sidebar gives the focus back to it. */
export const SIDEBAR_OPENER_ID = "sidebar-opener";

const ICON_BUTTON = "rounded-xl p-2 text-muted-foreground transition-colors hover:bg-surface-hover";

/** The compact header of the main column; it exists exactly while the sidebar is closed. */
export function ChatHeader() {
  const { t } = useTranslation();
  const isSidebarOpen = useAppStore((state) => state.isSidebarOpen);
  const toggleSidebar = useAppStore((state) => state.toggleSidebar);
  const createConversation = useAppStore((state) => state.createConversation);

  // Fades in when the sidebar closes; gone at once, without a leaving motion, when it opens.
  if (isSidebarOpen) return null;
  return (
    <motion.header
      data-testid="chat-header"
      initial={{ opacity: 0, y: -10 }}
      animate={{ opacity: 1, y: 0 }}
      className="flex shrink-0 items-center justify-between border-b border-border px-4 py-3 backdrop-blur-xs"
    >
      <div className="flex items-center gap-2">
        <button type="button" id={SIDEBAR_OPENER_ID} title="Open sidebar (Ctrl+B)" onClick={toggleSidebar} className={ICON_BUTTON}>
          <Menu size={20} />
        </button>
        <Logo width={32} height={32} className="ms-1" />
        <span className="text-gradient text-sm font-medium">{t("appName")}</span>
        <BetaBadge className="text-[9px]" />
      </div>
      <button
        type="button"
        title={`${t("newChat")} (Ctrl+N)`}
        onClick={() => createConversation()}
        className={ICON_BUTTON}
      >
        <Plus size={20} />
      </button>
    </motion.header>
  );
}
