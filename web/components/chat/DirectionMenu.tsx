"use client";

import { ArrowLeftRight, Check } from "lucide-react";
import { memo, useEffect, useRef, useState, type KeyboardEvent } from "react";
import { useTranslation } from "@/i18n";
import type { TranslationKey } from "@/i18n/translations";
import { cn } from "@/lib/utils";

export type DirectionChoice = "auto" | "rtl" | "ltr";

const CHOICES: { value: DirectionChoice; label: TranslationKey }[] = [
  { value: "auto", label: "directionAuto" },
  { value: "rtl", label: "directionRtl" },
  { value: "ltr", label: "directionLtr" },
];

// The arrow keys move between the menu's items, round from the last to the first.
function moveFocus(event: KeyboardEvent<HTMLDivElement>) {
  const step = event.key === "ArrowDown" ? 1 : event.key === "ArrowUp" ? -1 : 0;
  if (step === 0) return;
  event.preventDefault();
  const items = [...event.currentTarget.querySelectorAll<HTMLElement>('[role="menuitemradio"]')];
  const at = items.indexOf(document.activeElement as HTMLElement);
  items[(at + step + items.length) % items.length]?.focus();
}

interface DirectionMenuProps {
  value: DirectionChoice;
  onChange: (value: DirectionChoice) => void;
}

/**
 * The reply's "Text direction" button and the menu it opens: Auto (each block its own), right
 * to left or left to right for the whole reply. It closes on a choice, on Escape and on a
 * press outside it.
 */
export const DirectionMenu = memo(function DirectionMenu({ value, onChange }: DirectionMenuProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const trigger = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (!open) return;
    const close = (event: Event) => {
      if (event instanceof KeyboardEvent) {
        if (event.key !== "Escape") return;
        trigger.current?.focus();
      } else if (root.current?.contains(event.target as Node)) {
        return;
      }
      setOpen(false);
    };
    document.addEventListener("pointerdown", close);
    document.addEventListener("keydown", close);
    return () => {
      document.removeEventListener("pointerdown", close);
      document.removeEventListener("keydown", close);
    };
  }, [open]);

  return (
    <div ref={root} className="relative">
      <button
        ref={trigger}
        type="button"
        title={t("textDirection")}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((was) => !was)}
        className={cn("rounded-md p-1 text-muted-foreground transition-colors hover:bg-surface-hover", value !== "auto" && "text-brand-secondary")}
      >
        <ArrowLeftRight size={13} />
      </button>
      {open && (
        <div
          role="menu"
          aria-label={t("textDirection")}
          onKeyDown={moveFocus}
          className="absolute start-0 bottom-full z-20 mb-1 min-w-40 rounded-lg border border-border bg-surface p-1 text-xs text-foreground shadow-soft"
        >
          {CHOICES.map((choice) => (
            <button
              key={choice.value}
              type="button"
              role="menuitemradio"
              aria-checked={value === choice.value}
              // The menu opens on the current choice, for the keyboard's arrows.
              autoFocus={value === choice.value}
              onClick={() => {
                setOpen(false);
                trigger.current?.focus();
                onChange(choice.value);
              }}
              className="flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-start hover:bg-surface-hover"
            >
              <Check size={12} className={cn(value !== choice.value && "invisible")} />
              {t(choice.label)}
            </button>
          ))}
        </div>
      )}
    </div>
  );
});
