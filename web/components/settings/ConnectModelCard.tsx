"use client";

import { Cpu, Loader2 } from "lucide-react";
import { useId } from "react";
import { useTranslation } from "@/i18n";
import { useModelConnection } from "@/lib/connection";
import { canConnect } from "@/lib/modelBridge";
import { cn } from "@/lib/utils";
import { ConnectedModel } from "./ConnectedModel";
import { ConnectModelForm } from "./ConnectModelForm";
import { SettingsCard } from "./SettingsCard";

/**
 * "Connect a model": the form while nothing is connected, the connection once one is. In an
 * ordinary browser there is no host to keep a connection, and the card says so.
 */
export function ConnectModelCard() {
  const { t } = useTranslation();
  const titleId = useId();
  const loaded = useModelConnection((c) => c.loaded);
  const connected = useModelConnection((c) => c.connected);
  const inHost = canConnect();

  let body;
  if (!inHost) body = <p className="text-xs text-muted-foreground">{t("connectNeedsDesktop")}</p>;
  else if (!loaded)
    body = <Loader2 size={16} className="animate-spin text-muted-foreground" data-testid="connection-loading" aria-hidden />;
  else if (connected) body = <ConnectedModel />;
  else body = <ConnectModelForm />;

  return (
    <SettingsCard role="region" aria-labelledby={titleId} data-testid="connect-model-card" className="min-w-0">
      <h3 id={titleId} className={cn("flex items-center gap-2 text-sm font-medium text-foreground", connected ? "mb-3" : "mb-1")}>
        <Cpu size={14} className="shrink-0 text-brand-secondary" aria-hidden />
        {t("connectModelTitle")}
      </h3>
      {!connected && <p className="mb-4 text-[11px] text-muted-foreground">{t("connectModelDesc")}</p>}
      {body}
    </SettingsCard>
  );
}
