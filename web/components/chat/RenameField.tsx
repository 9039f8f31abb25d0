"use client";

import type { KeyboardEvent } from "react";

interface RenameFieldProps {
  value: string;
  label: string;
  onChange: (title: string) => void;
  onCommit: () => void;
  onCancel: () => void;
}

/** Stands in for a row while it is renamed: Enter and blur commit, Escape cancels. */
export function RenameField({ value, label, onChange, onCommit, onCancel }: RenameFieldProps) {
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    // An Enter that ends an input-method composition is the composition's own.
    if (event.key === "Enter" && !event.nativeEvent.isComposing) onCommit();
    else if (event.key === "Escape") onCancel();
  };

  return (
    <div className="px-2 py-1">
      <input
        // Takes the focus when it appears, so typing goes straight in.
        autoFocus
        type="text"
        aria-label={label}
        data-testid="rename-field"
        value={value}
        onChange={(event) => onChange(event.target.value)}
        onBlur={onCommit}
        onKeyDown={onKeyDown}
        className="w-full rounded-lg border border-brand-secondary bg-surface px-2 py-1.5 text-xs text-foreground outline-none"
      />
    </div>
  );
}
