// What a connected model is asked and how its end is told: the conversation as the request's
// messages, and the failure a reply's end names. Rules only; lib/modelReply.ts carries them out.
import type { ChatMessage, ReplyEvent } from "@/lib/modelBridge";
import type { TranslationKey } from "@/i18n";
import type { Message, ReplyFailure, ReplyFailureKind } from "@/store";
import { messageWithFiles } from "./attachedFiles";
import { LIMITS } from "./limits";

/**
 * The messages of a request stay below this much JSON, leaving room in the one bridge message
 * that carries them for the rest of the call.
 */
export const REQUEST_BUDGET_BYTES = LIMITS.requestBytes;

const encoder = new TextEncoder();

/** What the model reads of one message: a user's text with its files, a reply's answer without its reasoning. */
function chatMessage(message: Message): ChatMessage {
  if (message.role === "assistant") return { role: "assistant", content: message.content };
  return { role: "user", content: messageWithFiles(message.content, message.attachments ?? []) };
}

/**
 * The request's messages for a reply to `conversation` (oldest first): every message, except
 * replies that hold no text (one that failed before its first word says nothing to go on).
 * When the whole conversation is too large for one request, its oldest messages are left out;
 * the newest is always sent.
 */
export function requestMessages(conversation: readonly Message[], budget = REQUEST_BUDGET_BYTES): ChatMessage[] {
  const kept: ChatMessage[] = [];
  let bytes = 0;
  for (let i = conversation.length - 1; i >= 0; i--) {
    const message = conversation[i];
    if (message.role === "assistant" && message.content === "") continue;
    const chat = chatMessage(message);
    bytes += encoder.encode(JSON.stringify(chat)).byteLength + 1;
    if (bytes > budget && kept.length > 0) break;
    kept.push(chat);
  }
  return kept.reverse();
}

type EndEvent = Extract<ReplyEvent, { type: "end" }>;

/** Why a reply ended early, or undefined when it completed or was stopped. */
export function failureOf(end: Pick<EndEvent, "outcome" | "error">): ReplyFailure | undefined {
  const detail = end.error?.message ?? "";
  if (end.outcome === "interrupted") return { kind: "interrupted", detail };
  if (end.outcome !== "error") return undefined;
  if (!end.error) return { kind: "connection", detail };
  switch (end.error.kind) {
    case "timeout":
      return { kind: `timeout_${end.error.timeout ?? "connect"}`, detail };
    case "invalid_input":
    case "invalid_address":
      return { kind: "refused", detail };
    case "cancelled":
      return undefined;
    default:
      return { kind: end.error.kind, detail };
  }
}

/**
 * The short summary of each failure, in the text table. A redirect's and a certificate's are the
 * connect card's: the detail names the new address, or what is wrong with the certificate.
 */
export const FAILURE_SUMMARY: Record<ReplyFailureKind, TranslationKey> = {
  connection: "replyFailedConnection",
  unauthorized: "replyFailedUnauthorized",
  not_found: "replyFailedNotFound",
  rate_limited: "replyFailedRateLimited",
  server: "replyFailedServer",
  http: "replyFailedHttp",
  stream_error: "replyFailedStream",
  interrupted: "replyFailedInterrupted",
  timeout_connect: "replyFailedTimeoutConnect",
  timeout_first_byte: "replyFailedTimeoutFirstByte",
  timeout_silence: "replyFailedTimeoutSilence",
  timeout_overall: "replyFailedTimeoutOverall",
  redirect: "modelErrorRedirect",
  certificate: "modelErrorCertificate",
  refused: "replyFailedRefused",
};
