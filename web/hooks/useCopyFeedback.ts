"use client";

import { useCallback, useEffect, useRef, useState } from "react";

/** How long a copy button shows that it copied. */
export const COPY_FEEDBACK_MS = 2000;

/** Writes text to the system clipboard; rejects when there is none or the write is refused. */
export async function writeClipboard(text: string): Promise<void> {
  await navigator.clipboard.writeText(text);
}

/**
 * A clipboard write with a flag that says what was copied last: `copy(text, mark)` writes the
 * text and, once the write has completed, sets the flag to `mark` for two seconds. A later copy
 * starts the two seconds afresh, so every copy shows for its full time. A refused write changes
 * nothing.
 */
export function useCopyFeedback<T>(): [T | null, (text: string, mark: T) => void] {
  const [copied, setCopied] = useState<T | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);

  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = useCallback((text: string, mark: T) => {
    writeClipboard(text).then(
      () => {
        setCopied(() => mark);
        clearTimeout(timer.current);
        timer.current = setTimeout(() => setCopied(null), COPY_FEEDBACK_MS);
      },
      () => {},
    );
  }, []);

  return [copied, copy];
}
