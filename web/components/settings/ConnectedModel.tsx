"use client";

import { Loader2, Unplug } from "lucide-react";
import { useState } from "react";
import { useTranslation, type TranslationKey } from "@/i18n";
import { disconnectAndForget, useModelConnection, type ModelConnection } from "@/lib/connection";
import { describeRefusal, type ModelErrorText } from "@/lib/modelErrorText";
import { cn } from "@/lib/utils";
import { ACTION_CLASS, SECONDARY_ACTION_CLASS } from "./actionStyle";
import { ModelErrorNote } from "./ModelErrorNote";

/** "127.0.0.1:11434" of "http://127.0.0.1:11434/v1"; the address itself if it does not parse. */
function serverHost(baseUrl: string): string {
  try {
    return new URL(baseUrl).host || baseUrl;
  } catch {
    return baseUrl;
  }
}

function keyText(connection: Pick<ModelConnection, "hasKey" | "keyStorage">): TranslationKey {
  if (!connection.hasKey) return "keyNone";
  return connection.keyStorage === "secret-service" ? "keySecretService" : "keySessionOnly";
}

const TERM_CLASS = "text-muted-foreground";
const VALUE_CLASS = "min-w-0 text-foreground";

/** The connection in use: the server's host, the model, where the key is kept, and "Disconnect". */
export function ConnectedModel() {
  const { t } = useTranslation();
  const baseUrl = useModelConnection((c) => c.baseUrl) ?? "";
  const model = useModelConnection((c) => c.model) ?? "";
  const hasKey = useModelConnection((c) => c.hasKey);
  const keyStorage = useModelConnection((c) => c.keyStorage);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<ModelErrorText | null>(null);

  const onDisconnect = async () => {
    setBusy(true);
    setError(null);
    try {
      await disconnectAndForget();
    } catch (reason) {
      setError(describeRefusal(reason));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="flex flex-col gap-4" aria-busy={busy}>
      <p className="flex items-center gap-2 text-xs font-medium text-[#22c55e]">
        <span className="size-2 shrink-0 rounded-full bg-[#22c55e]" aria-hidden />
        {t("connectedModel")}
      </p>
      <dl data-testid="connection-details" className="grid grid-cols-[auto_minmax(0,1fr)] gap-x-4 gap-y-2 text-xs">
        <dt className={TERM_CLASS}>{t("serverLabel")}</dt>
        <dd className={cn(VALUE_CLASS, "truncate")} title={baseUrl}>
          <bdi>{serverHost(baseUrl)}</bdi>
        </dd>
        <dt className={TERM_CLASS}>{t("modelName")}</dt>
        <dd className={cn(VALUE_CLASS, "font-mono break-all")}>
          <bdi>{model}</bdi>
        </dd>
        <dt className={TERM_CLASS}>{t("apiKey")}</dt>
        {/* A key that lasts only this session is worth a second look. */}
        <dd className={cn(VALUE_CLASS, hasKey && keyStorage === "session" && "text-[#f59e0b]")} data-testid="key-storage">
          {t(keyText({ hasKey, keyStorage }))}
        </dd>
      </dl>
      {error !== null && <ModelErrorNote error={error} />}
      <div className="flex flex-wrap gap-2">
        <button type="button" onClick={onDisconnect} disabled={busy} className={cn(ACTION_CLASS, SECONDARY_ACTION_CLASS)}>
          {busy ? <Loader2 size={14} className="animate-spin" aria-hidden /> : <Unplug size={14} aria-hidden />}
          {t("disconnectModel")}
        </button>
      </div>
    </div>
  );
}
