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
 * text and, once the write has completed, sets the flag to `mark` for two seconds. Every copy
 * starts its own timer and none is cancelled, so the first timer also ends a later copy's flag.
 * A refused write changes nothing.
 */
export function useCopyFeedback<T>(): [T | null, (text: string, mark: T) => void] {
  const [copied, setCopied] = useState<T | null>(null);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);

  const copy = useCallback((text: string, mark: T) => {
    writeClipboard(text).then(
      () => {
        setCopied(() => mark);
        const timer = setTimeout(() => {
          timers.current.delete(timer);
          setCopied(null);
        }, COPY_FEEDBACK_MS);
        timers.current.add(timer);
      },
      () => {},
    );
  }, []);

  return [copied, copy];
}
