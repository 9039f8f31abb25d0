// Draws assistant messages through MessageContent in a test page of its own, so that the
// browser tests and the benchmark can reach the renderer without a route in the shipped site.
import { useCallback, useState } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { MessageContent } from "@/components/chat/MessageContent";
import { loadReplyMath } from "@/lib/replyMarkdown";
import { useAppStore } from "@/store";

export interface HarnessMessage {
  content: string;
  isStreaming?: boolean;
}

// Stands in for the hosting message row: the clipboard write, then "Copied!" for 2 seconds.
function Message({ content, isStreaming = false }: HarnessMessage) {
  const [copiedCodeId, setCopiedCodeId] = useState<string | null>(null);
  const onCopyCode = useCallback((code: string, blockId: string) => {
    navigator.clipboard.writeText(code).then(
      () => {
        setCopiedCodeId(blockId);
        setTimeout(() => setCopiedCodeId(null), 2000);
      },
      () => {},
    );
  }, []);
  return (
    <div data-testid="message" className="rounded-2xl border border-border bg-chat-ai px-4 py-3 text-chat-ai-text">
      <MessageContent content={content} isStreaming={isStreaming} copiedCodeId={copiedCodeId} onCopyCode={onCopyCode} />
    </div>
  );
}

const root = createRoot(document.getElementById("root")!);

function show(messages: HarnessMessage[]): void {
  flushSync(() =>
    root.render(
      <main className="mx-auto flex max-w-3xl flex-col gap-3 p-4">
        {messages.map((message, index) => (
          <Message key={index} {...message} />
        ))}
      </main>,
    ),
  );
}

const harness = {
  show,
  /** Light or dark theme, English or Arabic (right to left), as the root layout sets them. */
  setLook(theme: "light" | "dark", language: "en" | "ar"): void {
    document.documentElement.classList.toggle("dark", theme === "dark");
    document.documentElement.dir = language === "ar" ? "rtl" : "ltr";
    document.body.classList.toggle("font-arabic", language === "ar");
    flushSync(() => useAppStore.getState().setLanguage(language));
  },
  /** Milliseconds to parse and draw one message (React's render and commit), then with layout. */
  time(content: string, isStreaming: boolean): { render: number; layout: number } {
    const start = performance.now();
    show([{ content, isStreaming }]);
    const rendered = performance.now();
    void document.body.offsetHeight;
    return { render: rendered - start, layout: performance.now() - start };
  },
};

declare global {
  interface Window {
    harness: typeof harness;
  }
}
// Ready once KaTeX is, as the workspace is: a message is then drawn at once, never suspended.
void loadReplyMath().then(() => (window.harness = harness));
