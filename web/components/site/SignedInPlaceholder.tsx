"use client";

import { Logo } from "@/components/host/Logo";
import { useTranslation } from "@/i18n";
import { useAppStore } from "@/store";

/** Stands in for the workspace, which is built separately. */
export function SignedInPlaceholder() {
  const { t } = useTranslation();
  const user = useAppStore((state) => state.user);
  const logout = useAppStore((state) => state.logout);

  return (
    <main
      data-testid="chat-placeholder"
      className="flex min-h-full flex-col items-center justify-center gap-3 bg-background p-4 text-center"
    >
      <Logo width={64} height={64} />
      <h1 className="text-gradient text-2xl font-bold">{t("appName")}</h1>
      <p data-testid="chat-user-name" className="text-foreground">
        {user?.name}
      </p>
      <p data-testid="chat-user-email" className="text-sm text-muted-foreground">
        {user?.email}
      </p>
      <button
        type="button"
        data-testid="chat-logout"
        onClick={logout}
        className="mt-2 rounded-xl border border-border bg-surface px-4 py-2 text-sm text-foreground transition-colors duration-150 hover:bg-surface-hover"
      >
        {t("logout")}
      </button>
    </main>
  );
}
