// A host for the page's history module in unit tests: the history commands kept in memory the
// way the host keeps them in its file (order, offsets, replace in place, no file made by a
// delete or a clear), model.status for the connection, and a hook to answer any call otherwise.
import type { HostBridge } from "@/lib/host";

export interface HeldMessage {
  id: string;
  role: string;
  content: string;
  reasoning: string;
  state: string;
  details: Record<string, unknown>;
}

export interface HeldConversation {
  id: string;
  title: string;
  createdAt: number;
  updatedAt: number;
  messages: HeldMessage[];
}

export interface Call {
  command: string;
  args: Record<string, unknown>;
}

export const CONNECTED = { connected: true, baseUrl: "http://127.0.0.1:1/v1", model: "echo", hasKey: false, keyStorage: "none" };
const DISCONNECTED = { ...CONNECTED, connected: false, baseUrl: null, model: null };

type Answer = Record<string, unknown>;

export class HistoryHost {
  /** Null until something makes the file. */
  file: Map<string, HeldConversation> | null = null;
  calls: Call[] = [];
  connected: boolean;
  /** The callbacks the page registered, by their handle. */
  callbacks: ((event: unknown) => void)[] = [];
  /** Answers a call instead of the store when it returns something (a failure, say). */
  intercept: ((call: Call) => Answer | Promise<Answer> | undefined) | null = null;

  constructor(connected: boolean) {
    this.connected = connected;
  }

  bridge(): HostBridge {
    return {
      windowLabel: "main",
      webviewLabel: "main",
      registerCallback: (callback) => (this.callbacks.push(callback as (event: unknown) => void), this.callbacks.length - 1),
      unregisterCallback: () => true,
      call: async (command, args) => {
        if (command === "model.status") return this.connected ? CONNECTED : DISCONNECTED;
        if (command === "model.connect") return (this.connected = true), { ok: true, status: CONNECTED };
        if (command === "model.disconnect") return (this.connected = false), DISCONNECTED;
        if (command === "model.startReply" || command === "model.cancelReply") return { cancelled: true };
        const call = { command, args: (args ?? {}) as Record<string, unknown> };
        this.calls.push(call);
        const instead = await this.intercept?.(call);
        return instead ?? this.answer(call);
      },
    };
  }

  /** The commands asked for, without the reading ones. */
  writes(): Call[] {
    return this.calls.filter((c) => !["history.list", "history.load", "history.status"].includes(c.command));
  }

  /** What the file holds of one conversation: [role, content, state] per message. */
  held(conversationId: string): [string, string, string][] | undefined {
    return this.file?.get(conversationId)?.messages.map((m) => [m.role, m.content, m.state]);
  }

  private answer({ command, args }: Call): Answer {
    const a = args as Record<string, never>;
    const c = this.file?.get(a.conversationId);
    const m = c?.messages.find((x) => x.id === a.messageId);
    const missing = { ok: false, error: { kind: "notFound", message: "not in the file" } };
    switch (command) {
      case "history.list": {
        if (!this.connected) return { ok: true, conversations: [] };
        const all = [...(this.file?.values() ?? [])].sort((x, y) => y.updatedAt - x.updatedAt);
        return { ok: true, conversations: all.map((h) => ({ ...h, messages: undefined, messageCount: h.messages.length })) };
      }
      case "history.load":
        return c ? { ok: true, messages: c.messages.map((x) => ({ ...x, timestamp: 1 })) } : { ok: true, messages: [] };
      case "history.createConversation": {
        this.file ??= new Map();
        if (c) return { ok: true, created: false };
        this.file.set(a.conversationId, { id: a.conversationId, title: a.title, createdAt: a.createdAt, updatedAt: a.updatedAt, messages: [] });
        return { ok: true, created: true };
      }
      case "history.addMessage": {
        if (!c) return missing;
        const given = a.message as unknown as HeldMessage;
        const held = { ...given, reasoning: given.reasoning ?? "" };
        const at = c.messages.findIndex((x) => x.id === held.id);
        if (at >= 0) c.messages[at] = held;
        else c.messages.push(held);
        return { ok: true };
      }
      case "history.appendText":
        if (!m) return missing;
        return this.append(m, a.field, a.offset, a.text) ?? { ok: true };
      case "history.finishMessage": {
        if (!m) return missing;
        for (const field of ["content", "reasoning"] as const) {
          const tail = a[field] as { offset: number; text: string } | undefined;
          const refused = tail && this.append(m, field, tail.offset, tail.text);
          if (refused) return refused;
        }
        m.state = a.state;
        m.details = a.details;
        return { ok: true };
      }
      case "history.rename":
        if (c) c.title = a.title;
        return { ok: true, found: !!c };
      case "history.updateDetails":
        if (!m) return { ok: true, found: false };
        for (const [key, value] of Object.entries(a.details as Record<string, unknown>)) {
          if (value === null) delete m.details[key];
          else m.details[key] = value;
        }
        return { ok: true, found: true };
      case "history.truncate": {
        const at = c?.messages.findIndex((x) => x.id === a.messageId) ?? -1;
        if (!c || at < 0) return { ok: true, found: false };
        c.messages.splice(a.keep ? at + 1 : at);
        if (a.content !== undefined) c.messages[at].content = a.content;
        return { ok: true, found: true };
      }
      case "history.retain":
        if (c) c.messages = c.messages.filter((x) => (a.messageIds as string[]).includes(x.id));
        return { ok: true, found: !!c };
      case "history.delete":
        return { ok: true, found: this.file?.delete(a.conversationId) ?? false };
      case "history.clear":
        this.file?.clear();
        return { ok: true, size: 0 };
      default:
        throw new Error(`unknown command ${command}`);
    }
  }

  private append(m: HeldMessage, field: "content" | "reasoning", offset: number, text: string): Answer | null {
    if (offset !== m[field].length) return { ok: false, error: { kind: "mismatch", message: "offset", length: m[field].length } };
    m[field] += text;
    return null;
  }
}
