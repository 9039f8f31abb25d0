// A reply of the connected model, from its request to its end: the pieces the host sends are
// gathered and drawn at most once a frame, a stop ends the request at once and keeps what came,
// and a failure is told in the message and a toast, in the user's language.
import { translate } from "@/i18n";
import { cancelReply, startReply, type ReplyEvent } from "@/lib/modelBridge";
import { useAppStore, type AppState, type ModelReplyInfo, type ReplyEnd, type ReplyFailure } from "@/store";
import { LIMITS } from "./limits";
import { FAILURE_SUMMARY, failureOf, requestMessages } from "./replyRequest";

type Actions =
  | "conversations"
  | "language"
  | "insertMessage"
  | "setReplyText"
  | "finishReply"
  | "setMessageDetails"
  | "deleteMessage"
  | "beginReply"
  | "endReply"
  | "setReplyWait"
  | "addToast";

export interface ReplyStore {
  getState(): Pick<AppState, Actions>;
}

// Outside a browser (and in a window the system does not draw) frames may never come: the end
// of a reply draws whatever is still gathered.
const nextFrame = (draw: () => void): (() => void) => {
  if (typeof requestAnimationFrame !== "function") {
    const timer = setTimeout(draw, 16);
    return () => clearTimeout(timer);
  }
  const frame = requestAnimationFrame(draw);
  return () => cancelAnimationFrame(frame);
};

/** UTF-8 bytes of `text`, without making them. */
function utf8Length(text: string): number {
  let bytes = 0;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code < 0x80) bytes += 1;
    else if (code < 0x800) bytes += 2;
    else if (code >= 0xd800 && code <= 0xdbff && i + 1 < text.length) {
      bytes += 4;
      i++;
    } else bytes += 3;
  }
  return bytes;
}

/** As much of `text` from its start as fits in `bytes` of UTF-8, whole code points only. */
function fitting(text: string, bytes: number): string {
  let used = 0;
  let end = 0;
  for (const char of text) {
    used += utf8Length(char);
    if (used > bytes) break;
    end += char.length;
  }
  return text.slice(0, end);
}

export interface ReplyStart {
  /**
   * Asked when the host refuses to start the reply: what to do instead when that was for want of
   * a connection (the workspace believed in one), once the reply's message is taken away again;
   * null for a refusal to show as the reply's failure.
   */
  otherwise?: () => Promise<(() => void) | null>;
}

/**
 * Asks the connected model for a reply to the conversation as it stands, into a new assistant
 * message; returns that message's id, which is also the reply's id with the host. The host sends
 * the request once the conversation's changes asked for before are saved.
 */
export function startModelReply(conversationId: string, store: ReplyStore = useAppStore, start: ReplyStart = {}): string | null {
  const conversation = store.getState().conversations.find((c) => c.id === conversationId);
  if (!conversation) return null;
  const messages = requestMessages(conversation.messages);
  const messageId = store
    .getState()
    .insertMessage(conversationId, "assistant", "", { isStreaming: true, state: "streaming", modelReply: { model: "" } });

  let content = "";
  let reasoning = "";
  // A text is kept to the size every layer holds a message to: a reply that reaches it ends there, cut off.
  const bytes = { content: 0, reasoning: 0 };
  let info: ModelReplyInfo = { model: "" };
  // What the server said of the reply's end before it ended: cut off, or held back by a filter.
  let ending: ReplyEnd["state"] = "complete";
  let cancelFrame: (() => void) | null = null;
  let over = false;
  // A wait the server asked for is shown until the reply goes on.
  let waiting = false;

  const draw = () => {
    cancelFrame = null;
    store.getState().setReplyText(conversationId, messageId, content, reasoning || undefined);
  };
  // The first words too are gathered for the next frame rather than drawn at once: the frame's
  // callbacks run before it is laid out and painted, so they are seen in the same frame, and
  // what arrives meanwhile (often the rest of a short reply, and its end) is drawn with them in
  // one render instead of two.
  const gather = () => {
    cancelFrame ??= nextFrame(draw);
  };

  /** Ends the reply once: the gathered text, its state, the footer and any failure in one change. */
  const finish = (state: ReplyEnd["state"], failure?: ReplyFailure) => {
    if (over) return;
    over = true;
    cancelFrame?.();
    cancelFrame = null;
    const end: ReplyEnd = { content, state: failure ? "failed" : state, modelReply: info, ...(failure && { failure }) };
    if (reasoning) end.reasoning = reasoning;
    store.getState().finishReply(conversationId, messageId, end);
    store.getState().endReply(messageId);
    if (failure) {
      const { language, addToast } = store.getState();
      addToast("error", translate(language, FAILURE_SUMMARY[failure.kind]));
    }
  };

  /** Adds a piece to the text or the reasoning; false once that reached the limit. */
  const add = (field: "content" | "reasoning", piece: string): boolean => {
    const size = utf8Length(piece);
    const fits = bytes[field] + size <= LIMITS.messageBytes;
    const kept = fits ? piece : fitting(piece, LIMITS.messageBytes - bytes[field]);
    bytes[field] += fits ? size : utf8Length(kept);
    if (field === "content") content += kept;
    else reasoning += kept;
    return fits;
  };

  const onEvent = (event: ReplyEvent) => {
    switch (event.type) {
      // What comes after a stop was already on its way: it is not shown.
      case "text":
      case "reasoning":
        if (over) break;
        if (waiting) {
          waiting = false;
          store.getState().setReplyWait(messageId, undefined);
        }
        if (add(event.type === "text" ? "content" : "reasoning", event.text)) {
          gather();
          break;
        }
        cancelReply(messageId).catch(() => {});
        finish("length");
        break;
      case "wait":
        if (over) break;
        waiting = true;
        store.getState().setReplyWait(messageId, event.seconds);
        break;
      case "finish":
        if (event.reason === "length") ending = "length";
        else if (event.reason === "content_filter") ending = "filtered";
        break;
      case "usage":
        info = { ...info };
        if (event.completionTokens !== undefined) info.completionTokens = event.completionTokens;
        if (event.tokensPerSecond !== undefined) info.tokensPerSecond = event.tokensPerSecond;
        break;
      case "end":
        info = { ...info, model: event.model };
        // After a stop the message already shows what came; only the footer learns the model.
        if (over) store.getState().setMessageDetails(conversationId, messageId, { modelReply: info });
        else finish(event.outcome === "cancelled" ? "stopped" : ending, failureOf(event));
        break;
    }
  };

  store.getState().beginReply(messageId, {
    conversationId,
    cancel: () => {
      cancelReply(messageId).catch(() => {});
      finish("stopped");
    },
  });
  startReply(messageId, messages, onEvent).catch(async (error: unknown) => {
    const instead = start.otherwise ? await start.otherwise().catch(() => null) : null;
    if (instead && !over) {
      over = true;
      cancelFrame?.();
      store.getState().endReply(messageId);
      store.getState().deleteMessage(conversationId, messageId);
      return instead();
    }
    finish("failed", { kind: "refused", detail: error instanceof Error ? error.message : String(error) });
  });
  return messageId;
}
