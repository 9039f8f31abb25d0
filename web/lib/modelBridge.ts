// Client for the host's model commands: the connection to the user's own model server and the
// replies streamed from it. The page never talks to the network itself; the host does all I/O and
// calls back with the reply's pieces. Outside the desktop host there is no connection.
import type { HostBridge } from "@/lib/host";

/** Where the key of a connection is kept: nowhere, for this run only, or the Secret Service. */
export type KeyStorage = "none" | "session" | "secret-service";

export interface ModelStatus {
  connected: boolean;
  baseUrl: string | null;
  model: string | null;
  hasKey: boolean;
  keyStorage: KeyStorage;
}

export type ModelErrorKind =
  | "connection"
  | "unauthorized"
  | "not_found"
  | "rate_limited"
  | "server"
  | "http"
  | "stream_error"
  | "timeout"
  | "invalid_input"
  | "invalid_address"
  | "redirect"
  | "certificate"
  | "cancelled";

/** What is wrong with a certificate the host refused. */
export type CertificateProblem = "unknown-ca" | "bad-identity" | "expired" | "not-activated" | "revoked" | "insecure" | "unreadable";

/** A failure as the host reports it; `message` is the server's own text (the key masked). */
export interface ModelError {
  kind: ModelErrorKind;
  status?: number;
  message: string;
  timeout?: "connect" | "first_byte" | "silence" | "overall";
  retryAfter?: number;
  /** A redirect's new address; the host never follows it. */
  location?: string;
  certificate?: CertificateProblem;
}

export type ModelAnswer<T> = ({ ok: true } & T) | { ok: false; error: ModelError };

export type ChatRole = "system" | "user" | "assistant";

export interface ChatMessage {
  role: ChatRole;
  content: string;
}

/** One piece of a streamed reply, in the order the server sent them. */
export type ReplyEvent =
  | { id: string; type: "text"; text: string }
  | { id: string; type: "reasoning"; text: string }
  | { id: string; type: "finish"; reason: string }
  | { id: string; type: "usage"; promptTokens?: number; completionTokens?: number; tokensPerSecond?: number }
  /** The server asked to be left alone this long; the host asks again after it. */
  | { id: string; type: "wait"; seconds: number }
  | {
      id: string;
      type: "end";
      model: string;
      outcome: "completed" | "interrupted" | "cancelled" | "error";
      error?: ModelError;
    };

const NOT_CONNECTED: ModelStatus = {
  connected: false,
  baseUrl: null,
  model: null,
  hasKey: false,
  keyStorage: "none",
};

function hostBridge(): HostBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__HOST_BRIDGE__;
}

function requireBridge(): HostBridge {
  const bridge = hostBridge();
  if (!bridge) throw new Error("not running inside the desktop host");
  return bridge;
}

/** Whether a model server can be connected at all (only inside the desktop host). */
export function canConnect(): boolean {
  return hostBridge() !== undefined;
}

/** The saved connection, or "not connected" outside the host. */
export async function modelStatus(): Promise<ModelStatus> {
  const bridge = hostBridge();
  if (!bridge) return NOT_CONNECTED;
  return (await bridge.call("model.status")) as ModelStatus;
}

/**
 * Asks the server at `baseUrl` for its models; the address comes back as the host will use it.
 * With `id`, cancelRequest(id) ends the wait at once.
 */
export async function listModels(
  baseUrl: string,
  apiKey?: string,
  id?: string,
): Promise<ModelAnswer<{ baseUrl: string; models: string[] }>> {
  const args: Record<string, unknown> = { baseUrl };
  if (apiKey) args.apiKey = apiKey;
  if (id) args.id = id;
  return (await requireBridge().call("model.listModels", args)) as ModelAnswer<{ baseUrl: string; models: string[] }>;
}

/** Saves the connection (the key in the Secret Service) once the server answers; `id` as for listModels. */
export async function connectModel(
  baseUrl: string,
  model: string,
  apiKey?: string,
  id?: string,
): Promise<ModelAnswer<{ status: ModelStatus }>> {
  const args: Record<string, unknown> = { baseUrl, model };
  if (apiKey) args.apiKey = apiKey;
  if (id) args.id = id;
  return (await requireBridge().call("model.connect", args)) as ModelAnswer<{ status: ModelStatus }>;
}

/** Forgets the connection and its key. */
export async function disconnectModel(): Promise<ModelStatus> {
  return (await requireBridge().call("model.disconnect")) as ModelStatus;
}

/**
 * Starts a reply to `messages` (oldest first). `onEvent` gets every piece, ending with one `end`
 * event; rejects when no model is connected or the id is already streaming.
 */
export async function startReply(
  id: string,
  messages: ChatMessage[],
  onEvent: (event: ReplyEvent) => void,
): Promise<void> {
  const bridge = requireBridge();
  let ended = false;
  // Let go of at the end, so that a finished reply's handler (and the text it holds) is freed.
  const callback = bridge.registerCallback((payload) => {
    const event = payload as ReplyEvent;
    // The host keys every piece by the reply's id; anything else is not this reply's.
    if (ended || event.id !== id) return;
    if (event.type === "end") {
      ended = true;
      bridge.unregisterCallback(callback);
    }
    onEvent(event);
  }, false);
  try {
    await bridge.call("model.startReply", { id, callback, messages });
  } catch (error) {
    bridge.unregisterCallback(callback);
    throw error;
  }
}

/** Ends a model list or connect request started with `id`; it answers `cancelled` at once. */
export function cancelRequest(id: string): Promise<boolean> {
  return cancelReply(id);
}

/** Ends the reply's request at once; false when it had already ended. */
export async function cancelReply(id: string): Promise<boolean> {
  const bridge = hostBridge();
  if (!bridge) return false;
  const answer = (await bridge.call("model.cancelReply", { id })) as { cancelled: boolean };
  return answer.cancelled;
}
