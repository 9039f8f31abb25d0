"use client";

import { useId, useLayoutEffect, useRef } from "react";
import { cn } from "@/lib/utils";
import { FIELD_CLASS, LABEL_CLASS } from "./fieldStyle";

interface ProfileFieldProps {
  label: string;
  value: string;
  onChange: (value: string) => void;
  /** Runs when the field loses focus, also when nothing was changed. */
  onCommit: () => void;
}

/** A labelled text field of the profile tab; any text is accepted as it is. */
export function ProfileField({ label, value, onChange, onCommit }: ProfileFieldProps) {
  const id = useId();
  const input = useRef<HTMLInputElement>(null);
  const commit = useRef(onCommit);
  useLayoutEffect(() => {
    commit.current = onCommit;
  });

  // A field removed while it has the focus (the panel closed by a key, say) gets no
  // blur event, yet the user has left it all the same: what they typed is kept.
  useLayoutEffect(() => {
    const field = input.current;
    return () => {
      if (field !== null && field === document.activeElement) commit.current();
    };
  }, []);

  return (
    <div>
      <label htmlFor={id} className={LABEL_CLASS}>
        {label}
      </label>
      <input
        ref={input}
        id={id}
        type="text"
        dir="auto"
        value={value}
        onChange={(event) => onChange(event.target.value)}
        onBlur={onCommit}
        className={cn(FIELD_CLASS, "focus:ring-2 focus:ring-brand-secondary/30 focus:outline-none")}
      />
    </div>
  );
}
