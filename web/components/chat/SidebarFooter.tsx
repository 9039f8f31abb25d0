"use client";

import { LogOut, Settings, User } from "lucide-react";
import { useTranslation } from "@/i18n";
import { planLabel } from "@/lib/planLabel";
import { cn } from "@/lib/utils";
import { useAppStore } from "@/store";

const FOOTER_BUTTON = "rounded-lg p-2 text-muted-foreground transition-colors";

/** The signed-in user with the settings and sign-out buttons. The e-mail address is not shown. */
export function SidebarFooter() {
  const { t } = useTranslation();
  const user = useAppStore((state) => state.user);
  const toggleSettings = useAppStore((state) => state.toggleSettings);
  const logout = useAppStore((state) => state.logout);

  return (
    <div className="flex items-center justify-between gap-2 border-t border-sidebar-border p-3">
      <div className="flex min-w-0 items-center gap-3">
        <span className="flex size-8 shrink-0 items-center justify-center rounded-full bg-brand-primary">
          <User size={14} className="text-white" />
        </span>
        <div className="min-w-0">
          <p data-testid="sidebar-user-name" dir="auto" className="truncate text-xs font-medium text-foreground">
            {user?.name || "User"}
          </p>
          <p data-testid="sidebar-user-plan" className="truncate text-[10px] text-muted-foreground">
            {planLabel(user?.plan, t)}
          </p>
        </div>
      </div>
      <div className="flex shrink-0 items-center gap-1">
        {[
          { title: t("settings"), Icon: Settings, hover: "hover:bg-sidebar-hover hover:text-foreground", onClick: toggleSettings },
          { title: t("logout"), Icon: LogOut, hover: "hover:bg-[#ef4444]/10 hover:text-[#ef4444]", onClick: logout },
        ].map(({ title, Icon, hover, onClick }) => (
          <button key={title} type="button" title={title} onClick={onClick} className={cn(FOOTER_BUTTON, hover)}>
            <Icon size={16} />
          </button>
        ))}
      </div>
    </div>
  );
}
