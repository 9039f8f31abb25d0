"use client";

import { Send, X } from "lucide-react";
import { useEffect, useRef, type KeyboardEvent } from "react";
import { useAutosizeTextarea } from "@/hooks/useAutosizeTextarea";
import { useTranslation } from "@/i18n";
import { isComposing } from "@/lib/keys";
import { useAppStore } from "@/store";

const MAX_HEIGHT = 200;

interface MessageEditorProps {
  value: string;
  onChange: (value: string) => void;
  onSave: () => void;
  onCancel: () => void;
}

/** A user message opened for editing: Enter saves, Shift+Enter breaks the line, Escape cancels. */
export function MessageEditor({ value, onChange, onSave, onCancel }: MessageEditorProps) {
  const { t } = useTranslation();
  const isTyping = useAppStore((state) => state.isTyping);
  const field = useRef<HTMLTextAreaElement>(null);
  useAutosizeTextarea(field, value, MAX_HEIGHT);
  useEffect(() => field.current?.focus(), []);

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    // An Enter or Escape that ends an input-method composition is the composition's own.
    if (isComposing(event)) return;
    if (event.key === "Escape") {
      onCancel();
    } else if (event.key === "Enter" && !event.shiftKey) {
      event.preventDefault();
      onSave();
    }
  };

  return (
    <div className="flex flex-col gap-2">
      <textarea
        ref={field}
        data-testid="message-editor"
        dir="auto"
        value={value}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={onKeyDown}
        placeholder="Edit your message..."
        className="scrollbar-thin max-h-[200px] min-h-[40px] w-full resize-none rounded-lg bg-white/10 px-3 py-2 text-sm text-white outline-none placeholder:text-white/50 focus:ring-1 focus:ring-white/30 lines-own-direction"
      />
      <div className="flex justify-end gap-1.5">
        <button type="button" title={t("cancelEdit")} onClick={onCancel} className="rounded-lg bg-white/10 p-1.5 transition-colors hover:bg-white/20">
          <X size={14} className="text-white/80" />
        </button>
        <button
          type="button"
          title={t("saveEdit")}
          disabled={value.trim() === "" || isTyping}
          onClick={onSave}
          className="rounded-lg bg-white/20 p-1.5 transition-colors hover:bg-white/30 disabled:opacity-50"
        >
          <Send size={14} className="text-white" />
        </button>
      </div>
    </div>
  );
}
