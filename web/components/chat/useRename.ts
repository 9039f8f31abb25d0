"use client";

import { useCallback, useRef, useState } from "react";
import { useAppStore } from "@/store";

interface Editing {
  /** The conversation whose row shows the rename field. */
  id: string | null;
  title: string;
}

const IDLE: Editing = { id: null, title: "" };

export interface Rename {
  editingId: string | null;
  editTitle: string;
  /** Opens the field on a row; a rename open on another row is committed first. */
  start: (id: string, title: string) => void;
  change: (title: string) => void;
  /** Renames to the trimmed text unless it is empty, then closes the field. */
  commit: () => void;
  /** Closes the field and leaves the title as it was. */
  cancel: () => void;
}

/**
 * The sidebar's rename state. The handlers read the latest state from a ref rather
 * than from the render, so they keep their identity (the memoised rows are not
 * re-rendered on every keystroke) and a blur that follows Enter or Escape finds the
 * field already closed.
 */
export function useRename(): Rename {
  const renameConversation = useAppStore((state) => state.renameConversation);
  const [editing, setEditing] = useState<Editing>(IDLE);
  const current = useRef<Editing>(IDLE);

  const update = useCallback((next: Editing) => {
    current.current = next;
    setEditing(next);
  }, []);

  const commit = useCallback(() => {
    const { id, title } = current.current;
    const trimmed = title.trim();
    update(IDLE);
    if (id !== null && trimmed !== "") renameConversation(id, trimmed);
  }, [renameConversation, update]);

  const start = useCallback(
    (id: string, title: string) => {
      commit();
      update({ id, title });
    },
    [commit, update],
  );

  const change = useCallback((title: string) => update({ ...current.current, title }), [update]);
  const cancel = useCallback(() => update({ ...current.current, id: null }), [update]);

  return { editingId: editing.id, editTitle: editing.title, start, change, commit, cancel };
}
