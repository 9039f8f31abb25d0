"use client";

import { Mic, Paperclip, Send, Sparkles, Square } from "lucide-react";
import { AnimatePresence, motion } from "motion/react";
import { memo, useRef, useState, type ChangeEvent, type ComponentProps, type KeyboardEvent } from "react";
import { useAutosizeTextarea } from "@/hooks/useAutosizeTextarea";
import { useTranslation } from "@/i18n";
import { isComposing } from "@/lib/keys";
import { fieldDirection } from "@/lib/textDirection";
import { cn } from "@/lib/utils";
import { AttachmentChip } from "./AttachmentChip";

const MAX_FIELD_HEIGHT = 200;
const FILE_KINDS = "image/*,.pdf,.doc,.docx,.txt,.csv,.json,.xlsx,.pptx";

// The send slot swaps its buttons over 0.15 s; hover and press keep the default springs.
const SLOT_HIDDEN = { opacity: 0, scale: 0.8 };
const SLOT_SHOWN = { opacity: 1, scale: 1 };
const SLOT_TIMING = { duration: 0.15 };
// The send button makes way at once, so that the stop button is there as soon as a reply starts
// (its first words may come within a few milliseconds).
const SEND_LEAVES = { opacity: 0, transition: { duration: 0 } };
const HOVER = { scale: 1.05, transition: {} };
const PRESS = { scale: 0.95, transition: {} };

interface Attachment {
  /** Tells apart two picks of the same file. */
  id: number;
  file: File;
}

export interface ComposerProps {
  onSend: (text: string, files?: File[]) => void;
  isTyping?: boolean;
  /** A reply streams into the conversation shown: Enter does not send meanwhile. */
  isReplying?: boolean;
  onStopGeneration: () => void;
  /** Which picked files to keep (the others are refused); all of them when not given. */
  checkFiles?: (files: File[]) => File[] | Promise<File[]>;
  /**
   * The conversation shown is saved and its messages are not in yet ("loading"), or could not be
   * read ("failed"): nothing is sent meanwhile, so that the model never gets half of it.
   */
  loading?: "loading" | "failed" | null;
}

/** The send or the stop button: it swaps in and out of its slot, and reacts to hover and press while enabled. */
function SlotButton({ disabled, className, ...rest }: ComponentProps<typeof motion.button>) {
  return (
    <motion.button
      type="button"
      disabled={disabled}
      initial={SLOT_HIDDEN}
      animate={SLOT_SHOWN}
      exit={SLOT_HIDDEN}
      transition={SLOT_TIMING}
      whileHover={disabled ? undefined : HOVER}
      whileTap={disabled ? undefined : PRESS}
      className={cn("rounded-xl p-2 transition-colors duration-200", className)}
      {...rest}
    />
  );
}

/** The field, picked files and buttons at the foot of the conversation. */
export const Composer = memo(function Composer({
  onSend,
  isTyping = false,
  isReplying = false,
  onStopGeneration,
  checkFiles,
  loading = null,
}: ComposerProps) {
  const { t } = useTranslation();
  const [input, setInput] = useState("");
  const [attachments, setAttachments] = useState<Attachment[]>([]);
  const [isFocused, setIsFocused] = useState(false);
  const field = useRef<HTMLTextAreaElement>(null);
  const picker = useRef<HTMLInputElement>(null);
  const nextId = useRef(0);
  useAutosizeTextarea(field, input, MAX_FIELD_HEIGHT);

  const canSend = loading === null && (input.trim() !== "" || attachments.length > 0);

  const send = () => {
    const text = input.trim();
    if (loading !== null || (!text && attachments.length === 0)) return;
    onSend(text, attachments.length ? attachments.map((a) => a.file) : undefined);
    setInput("");
    setAttachments([]);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== "Enter" || event.shiftKey || isComposing(event)) return;
    event.preventDefault();
    if (!isReplying) send();
  };

  const onPick = (event: ChangeEvent<HTMLInputElement>) => {
    const files = Array.from(event.target.files ?? []);
    // Cleared, so that the same file can be picked again at once.
    event.target.value = "";
    const add = (kept: File[]) => {
      const picked = kept.map((file) => ({ id: nextId.current++, file }));
      if (picked.length) setAttachments((list) => [...list, ...picked]);
    };
    const kept = checkFiles ? checkFiles(files) : files;
    if (Array.isArray(kept)) add(kept);
    else void kept.then(add);
  };

  const remove = (id: number) => setAttachments((list) => list.filter((a) => a.id !== id));

  return (
    <div data-testid="composer" className="mx-auto w-full max-w-3xl px-4 pb-4">
      {loading && (
        <p
          data-testid="composer-loading"
          role="status"
          className={cn("pb-2 text-center text-xs", loading === "failed" ? "text-[#EF4444]" : "text-muted-foreground")}
        >
          {t(loading === "failed" ? "conversationLoadFailed" : "conversationLoading")}
        </p>
      )}
      <AnimatePresence initial={false}>
        {attachments.length > 0 && (
          <motion.div
            key="chips"
            initial={{ height: 0, opacity: 0 }}
            animate={{ height: "auto", opacity: 1 }}
            exit={{ height: 0, opacity: 0 }}
            className="overflow-hidden"
          >
            <div className="flex flex-wrap gap-2 pb-2">
              <AnimatePresence initial={false}>
                {attachments.map((attachment) => (
                  <AttachmentChip
                    key={attachment.id}
                    name={attachment.file.name}
                    size={attachment.file.size}
                    // A file whose kind the picker did not report counts as a document.
                    isImage={attachment.file.type.startsWith("image/")}
                    onRemove={() => remove(attachment.id)}
                  />
                ))}
              </AnimatePresence>
            </div>
          </motion.div>
        )}
      </AnimatePresence>

      <div
        className={cn(
          "flex items-end gap-2 rounded-2xl border bg-surface transition-[border-color,box-shadow] duration-300",
          isFocused ? "border-brand-secondary shadow-glow ring-1 ring-brand-secondary/20" : "border-border shadow-soft",
        )}
      >
        <button
          type="button"
          title={t("attachFile")}
          onClick={() => picker.current?.click()}
          className="p-3 text-muted-foreground transition-colors hover:text-brand-secondary"
        >
          <Paperclip size={20} />
        </button>
        <input ref={picker} type="file" multiple accept={FILE_KINDS} onChange={onPick} className="hidden" data-testid="file-picker" />

        <textarea
          ref={field}
          rows={1}
          dir={fieldDirection(input, t("askPlaceholder"))}
          aria-label={t("messageField")}
          value={input}
          onChange={(event) => setInput(event.target.value)}
          onKeyDown={onKeyDown}
          onFocus={() => setIsFocused(true)}
          onBlur={() => setIsFocused(false)}
          placeholder={t("askPlaceholder")}
          className="scrollbar-thin max-h-[200px] min-w-0 flex-1 resize-none bg-transparent py-3.5 text-sm text-foreground outline-none lines-own-direction placeholder:text-muted-foreground"
        />

        <div className="flex items-center gap-1 pe-2 pb-2">
          <button
            type="button"
            title={t("voiceInput")}
            className="rounded-xl p-2 text-muted-foreground transition-colors hover:bg-surface-hover hover:text-brand-secondary"
          >
            <Mic size={18} />
          </button>
          <AnimatePresence mode="wait" initial={false}>
            {isTyping ? (
              <SlotButton
                key="stop"
                title={t("stopGenerating")}
                onClick={onStopGeneration}
                className="bg-[#EF4444] text-white shadow-glow hover:bg-[#DC2626]"
              >
                <Square size={18} fill="currentColor" />
              </SlotButton>
            ) : (
              <SlotButton
                key="send"
                title={t("sendMessage")}
                exit={SEND_LEAVES}
                disabled={!canSend}
                onClick={send}
                className={canSend ? "bg-gradient-brand text-white shadow-glow" : "bg-muted text-muted-foreground"}
              >
                <Send size={18} />
              </SlotButton>
            )}
          </AnimatePresence>
        </div>
      </div>

      <p className="mt-2 flex items-center justify-center gap-1 text-center text-[11px] text-muted-foreground">
        <Sparkles size={10} className="shrink-0 text-brand-secondary" />
        {t("canMakeMistakes")}
      </p>
    </div>
  );
});
