"use client";

import { useTranslation } from "@/i18n";
import type { ModelErrorText } from "@/lib/modelErrorText";
import { cn } from "@/lib/utils";
import { ACTION_CLASS, SECONDARY_ACTION_CLASS } from "./actionStyle";

/**
 * A failed request: the sentence in the user's language, the HTTP status, the server's own words,
 * the wait the server asked for, and for a redirect the offer to use its new address.
 */
export function ModelErrorNote({ error, onUseAddress }: { error: ModelErrorText; onUseAddress?: (address: string) => void }) {
  const { t } = useTranslation();
  const newAddress = error.newAddress;
  return (
    <div role="alert" data-testid="model-error" className="min-w-0 rounded-xl border border-[#ef4444]/30 bg-[#ef4444]/5 p-3 text-xs">
      <p className="text-[#ef4444]">
        {t(error.summary)}
        {error.status !== null && (
          <>
            {" "}
            <bdi data-testid="model-error-status" className="font-mono">{`HTTP ${error.status}`}</bdi>
          </>
        )}
      </p>
      {error.detail !== null && (
        <p
          dir="auto"
          data-testid="model-error-detail"
          className="scrollbar-thin mt-1 max-h-24 overflow-y-auto font-mono break-words whitespace-pre-wrap text-muted-foreground"
        >
          {error.detail}
        </p>
      )}
      {error.waitSeconds !== undefined && (
        <p data-testid="model-error-wait" className="mt-1">
          {t("serverAsksToWait").replace("{seconds}", String(error.waitSeconds))}
        </p>
      )}
      {newAddress !== undefined && onUseAddress && (
        <div className="mt-2 flex flex-wrap items-center gap-2">
          <p className="min-w-0 break-words">
            {t("useNewAddressConfirm").split("{address}").flatMap((part, i) => (i === 0 ? [part] : [<bdi key={i} dir="ltr" className="font-mono">{newAddress}</bdi>, part]))}
          </p>
          <button type="button" onClick={() => onUseAddress(newAddress)} className={cn(ACTION_CLASS, SECONDARY_ACTION_CLASS)}>
            {t("useNewAddress")}
          </button>
        </div>
      )}
    </div>
  );
}
