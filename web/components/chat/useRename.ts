"use client";

import { useCallback, useMemo, useRef, useState } from "react";
import { useAppStore } from "@/store";

export interface Rename {
  /** The conversation whose row shows the rename field. */
  editingId: string | null;
  /** The text of the rename field; kept here so that it outlives the field. */
  readonly editTitle: { current: string };
  /** Opens the field on a row; a rename open on another row is committed first. */
  start: (id: string, title: string) => void;
  /** Renames to the trimmed text unless it is empty, then closes the field. */
  commit: () => void;
  /** Closes the field and leaves the title as it was. */
  cancel: () => void;
}

/**
 * The sidebar's rename state. The field's text lives in a ref and the handlers read
 * the latest state from refs rather than from the render: typing re-renders the field
 * alone, the handlers keep their identity (the memoised rows and groups are left
 * alone), and a blur that follows Enter or Escape finds the field already closed.
 */
export function useRename(): Rename {
  const renameConversation = useAppStore((state) => state.renameConversation);
  const [editingId, setEditingId] = useState<string | null>(null);
  const current = useRef<string | null>(null);
  const editTitle = useRef("");

  const edit = useCallback((id: string | null) => {
    current.current = id;
    setEditingId(id);
  }, []);

  const commit = useCallback(() => {
    const id = current.current;
    const trimmed = editTitle.current.trim();
    edit(null);
    editTitle.current = "";
    if (id !== null && trimmed !== "") renameConversation(id, trimmed);
  }, [renameConversation, edit]);

  const start = useCallback(
    (id: string, title: string) => {
      commit();
      editTitle.current = title;
      edit(id);
    },
    [commit, edit],
  );

  const cancel = useCallback(() => edit(null), [edit]);

  // One object while nothing changes, so that the list it is handed to is left alone.
  return useMemo(() => ({ editingId, editTitle, start, commit, cancel }), [editingId, start, commit, cancel]);
}
