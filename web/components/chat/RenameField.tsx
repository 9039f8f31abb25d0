"use client";

import { useState, type KeyboardEvent } from "react";
import { isComposing } from "@/lib/keys";

interface RenameFieldProps {
  /** Holds the field's text for the sidebar; the field starts from it. */
  text: { current: string };
  label: string;
  onCommit: () => void;
  onCancel: () => void;
}

/** Stands in for a row while it is renamed: Enter and blur commit, Escape cancels. */
export function RenameField({ text, label, onCommit, onCancel }: RenameFieldProps) {
  const [value, setValue] = useState(text.current);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    // An Enter or Escape that ends an input-method composition is the composition's own.
    if (isComposing(event)) return;
    if (event.key === "Enter") onCommit();
    else if (event.key === "Escape") {
      // Used here: the floating sidebar around the field stays open.
      event.preventDefault();
      onCancel();
    }
  };

  return (
    <div className="px-2 py-1">
      <input
        // Takes the focus when it appears, so typing goes straight in.
        autoFocus
        type="text"
        dir="auto"
        aria-label={label}
        data-testid="rename-field"
        value={value}
        onChange={(event) => {
          text.current = event.target.value;
          setValue(event.target.value);
        }}
        onBlur={onCommit}
        onKeyDown={onKeyDown}
        className="w-full rounded-lg border border-brand-secondary bg-surface px-2 py-1.5 text-xs text-foreground outline-none"
      />
    </div>
  );
}
