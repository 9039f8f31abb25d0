// The outbox on its own, against a host whose answers the test gives one by one: one operation
// at a time in the order given, passing failures tried again after growing pauses, replacements
// put in place of what the file lacked, nothing more sent once writing stopped, and a refused
// operation let go without holding up the rest.
import { afterEach, describe, expect, it, vi } from "vitest";
import type { HistoryAnswer, HistoryErrorKind } from "@/lib/history/bridge";
import { Outbox, type Op, type OutboxEvents } from "@/lib/history/outbox";

type Answer = HistoryAnswer<object>;

/** A host that holds each call until the test answers it. */
function heldHost() {
  const waiting: { op: Op; answer: (a: Answer) => void }[] = [];
  const sent: string[] = [];
  const send = (op: Op) =>
    new Promise<Answer>((answer) => {
      sent.push(op.command);
      waiting.push({ op, answer });
    });
  const reply = async (answer: Answer) => {
    waiting.shift()!.answer(answer);
    await vi.advanceTimersByTimeAsync(0);
  };
  return { send, sent, waiting, reply };
}

const op = (command: string): Op => ({ command, args: {} });
const fail = (kind: HistoryErrorKind, length?: number): Answer => ({ ok: false, error: { kind, message: kind, length } });
const OK: Answer = { ok: true };

afterEach(() => {
  vi.useRealTimers();
});

describe("the outbox", () => {
  it("sends one operation at a time, in order, each after the last is acknowledged", async () => {
    vi.useFakeTimers();
    const host = heldHost();
    const done: string[] = [];
    const outbox = new Outbox(host.send, () => []);
    outbox.push({ ...op("a"), done: () => done.push("a") }, op("b"));
    outbox.push(op("c"));
    // Nothing is sent from inside the action that pushed: the first goes in a task of its own.
    expect(host.sent).toEqual([]);
    await vi.advanceTimersByTimeAsync(0);
    expect(host.sent).toEqual(["a"]);
    await host.reply(OK);
    expect(host.sent).toEqual(["a", "b"]);
    expect(done).toEqual(["a"]);
    const idle = outbox.idle();
    await host.reply(OK);
    await host.reply(OK);
    await idle;
    expect(host.sent).toEqual(["a", "b", "c"]);
    expect(outbox.pending).toBe(0);
  });

  it.each<HistoryErrorKind>(["busy", "full", "unavailable", "failed"])("tries %s again, holding the rest back, then goes on", async (kind) => {
    vi.useFakeTimers();
    const host = heldHost();
    const events: OutboxEvents = { retrying: vi.fn(), recovered: vi.fn() };
    const outbox = new Outbox(host.send, () => [], events, { firstMs: 100, maxMs: 300 });
    outbox.push(op("a"), op("b"));
    await vi.advanceTimersByTimeAsync(0);
    for (let i = 0; i < 4; i++) {
      await host.reply(fail(kind));
      await vi.advanceTimersByTimeAsync(1000);
    }
    expect(vi.mocked(events.retrying!).mock.calls.map(([, n]) => n)).toEqual([1, 2, 3, 4]);
    // The head is still "a": nothing was let go, and nothing overtook it.
    expect(host.sent).toEqual(["a", "a", "a", "a", "a"]);
    await host.reply(OK);
    expect(events.recovered).toHaveBeenCalledTimes(1);
    expect(host.sent.at(-1)).toBe("b");
  });

  it("waits the pauses of its backoff, doubling up to the most", async () => {
    vi.useFakeTimers();
    const host = heldHost();
    const outbox = new Outbox(host.send, () => [], {}, { firstMs: 100, maxMs: 300 });
    outbox.push(op("a"));
    await vi.advanceTimersByTimeAsync(0);
    const pauses: number[] = [];
    for (let i = 0; i < 4; i++) {
      await host.reply(fail("busy"));
      const from = Date.now();
      while (host.waiting.length === 0) await vi.advanceTimersByTimeAsync(10);
      pauses.push(Date.now() - from);
    }
    expect(pauses).toEqual([100, 200, 300, 300]);
  });

  it.each<HistoryErrorKind>(["damaged", "stopped", "newer"])("sends nothing more once the host answers %s, and keeps what it holds", async (kind) => {
    vi.useFakeTimers();
    const host = heldHost();
    const stopped = vi.fn();
    const outbox = new Outbox(host.send, () => [], { stopped });
    outbox.push(op("a"), op("b"));
    await vi.advanceTimersByTimeAsync(0);
    await host.reply(fail(kind));
    outbox.push(op("c"));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(host.sent).toEqual(["a"]);
    expect(outbox.pending).toBe(3);
    expect(outbox.stoppedBy?.kind).toBe(kind);
    expect(stopped).toHaveBeenCalledOnce();
    await outbox.idle(); // an export waiting on it is not held up forever
  });

  it("puts what mends an operation in its place, and lets go of one refused as malformed", async () => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const host = heldHost();
    const dropped = vi.fn();
    const recover = vi.fn((o: Op) => (o.command === "append" ? [op("create"), op("add")] : []));
    const outbox = new Outbox(host.send, recover, { dropped });
    outbox.push(op("append"), op("bad"), op("next"));
    await vi.advanceTimersByTimeAsync(0);
    await host.reply(fail("notFound"));
    await host.reply(OK); // create
    await host.reply(OK); // add
    await host.reply(fail("rejected"));
    await host.reply(OK);
    expect(host.sent).toEqual(["append", "create", "add", "bad", "next"]);
    expect(dropped).toHaveBeenCalledWith(expect.objectContaining({ command: "bad" }), expect.objectContaining({ kind: "rejected" }));
    expect(outbox.pending).toBe(0);
  });
});
