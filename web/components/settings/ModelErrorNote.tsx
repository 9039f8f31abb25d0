"use client";

import { useTranslation } from "@/i18n";
import type { ModelErrorText } from "@/lib/modelErrorText";

/** A failed request: the sentence in the user's language, the HTTP status, the server's own words. */
export function ModelErrorNote({ error }: { error: ModelErrorText }) {
  const { t } = useTranslation();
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
    </div>
  );
}
