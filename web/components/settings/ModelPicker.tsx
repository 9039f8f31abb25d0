"use client";

import { useId } from "react";
import { useTranslation } from "@/i18n";
import { cn } from "@/lib/utils";
import { LABEL_CLASS } from "./fieldStyle";

interface ModelPickerProps {
  /** The server's models; empty when it lists none. */
  models: string[];
  chosen: string;
  disabled: boolean;
  onChoose: (model: string) => void;
}

/** The models a server listed, one press each to take a name into the model field. */
export function ModelPicker({ models, chosen, disabled, onChoose }: ModelPickerProps) {
  const { t } = useTranslation();
  const labelId = useId();
  return (
    <div className="min-w-0">
      <p className="mb-2 text-[11px] text-muted-foreground">{t("serverAnswered")}</p>
      {models.length === 0 ? (
        <p className="text-[11px] text-muted-foreground">{t("noModelsListed")}</p>
      ) : (
        <div role="group" aria-labelledby={labelId}>
          <span id={labelId} className={LABEL_CLASS}>
            {t("serverModels")}
          </span>
          <div className="scrollbar-thin flex max-h-40 flex-wrap gap-2 overflow-y-auto">
            {models.map((name) => (
              <button
                key={name}
                type="button"
                dir="auto"
                aria-pressed={name === chosen}
                disabled={disabled}
                onClick={() => onChoose(name)}
                className={cn(
                  "max-w-full rounded-lg border px-2.5 py-1 text-start font-mono text-[11px] break-all transition-colors",
                  name === chosen
                    ? "border-brand-secondary bg-brand-secondary/10 text-brand-secondary"
                    : "border-border bg-background text-muted-foreground hover:border-muted-foreground",
                )}
              >
                {name}
              </button>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
