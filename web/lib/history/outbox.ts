// The operations bound for the history file, in the order the user made them: one at a time, each
// acknowledged by the host before the next goes. What fails for a passing reason is tried again
// with a growing pause; what names a message the file lacks is replaced by what makes it whole;
// once the host says writing has stopped, nothing more is sent, and nothing queued is let go.
import type { HistoryAnswer, HistoryError, HistoryErrorKind } from "./bridge";

export interface Op {
  command: string;
  args: Record<string, unknown>;
  /** Called once the host has acknowledged it. */
  done?: () => void;
}

export interface OutboxEvents {
  /** The operation at the head failed for the `attempts`-th time in a row and is tried again. */
  retrying?: (error: HistoryError, attempts: number) => void;
  /** The head went through after failing. */
  recovered?: () => void;
  /** The host stopped writing: the outbox sends nothing more this session. */
  stopped?: (error: HistoryError) => void;
  /** An operation the host refused as malformed, let go (a fault of ours, not of the file). */
  dropped?: (op: Op, error: HistoryError) => void;
}

/**
 * What to send in place of an operation answered `notFound` or `mismatch`; an empty list when
 * nothing is left to save (the user removed what it named meanwhile).
 */
export type Recover = (op: Op, error: HistoryError) => Op[];

export interface Backoff {
  firstMs: number;
  maxMs: number;
}

export const BACKOFF: Backoff = { firstMs: 500, maxMs: 30_000 };
// Replacements that keep being answered the same way are a fault, not a state of the file.
const MAX_RECOVERIES = 3;

type Handling = "retry" | "stop" | "recover" | "drop";

const HANDLING: Record<HistoryErrorKind, Handling> = {
  busy: "retry",
  full: "retry",
  unavailable: "retry",
  failed: "retry",
  damaged: "stop",
  stopped: "stop",
  newer: "stop",
  notFound: "recover",
  mismatch: "recover",
  rejected: "drop",
};

export class Outbox {
  private readonly queue: Op[] = [];
  private running = false;
  private halted: HistoryError | null = null;
  private idleWaiters: (() => void)[] = [];

  constructor(
    private readonly send: (op: Op) => Promise<HistoryAnswer<object>>,
    private readonly recover: Recover,
    private readonly events: OutboxEvents = {},
    private readonly backoff: Backoff = BACKOFF,
  ) {}

  push(...ops: Op[]): void {
    this.queue.push(...ops);
    if (this.running || this.halted) return;
    // Sent from a task of its own: the store action that asked stays cheap, and encoding a long
    // piece does not fall in the frame that draws the change.
    this.running = true;
    setTimeout(() => void this.run(), 0);
  }

  /** Operations not yet acknowledged. */
  get pending(): number {
    return this.queue.length;
  }

  /** Why writing stopped, or null while it goes on. */
  get stoppedBy(): HistoryError | null {
    return this.halted;
  }

  /** Resolves once every queued operation is acknowledged, or writing has stopped. */
  idle(): Promise<void> {
    if (!this.running || this.halted) return Promise.resolve();
    return new Promise((resolve) => this.idleWaiters.push(resolve));
  }

  private async run(): Promise<void> {
    let failures = 0;
    let recoveries = 0;
    while (this.queue.length > 0) {
      const op = this.queue[0];
      const answer = await this.send(op).catch(
        (error: unknown): HistoryAnswer<object> => ({ ok: false, error: { kind: "failed", message: String(error) } }),
      );
      if (answer.ok) {
        this.queue.shift();
        op.done?.();
        if (failures > 0) this.events.recovered?.();
        failures = recoveries = 0;
        continue;
      }
      const { error } = answer;
      const handling = HANDLING[error.kind] ?? "retry";
      if (handling === "stop") {
        this.halted = error;
        this.events.stopped?.(error);
        break;
      }
      if (handling === "recover" && recoveries < MAX_RECOVERIES) {
        recoveries++;
        this.queue.splice(0, 1, ...this.recover(op, error));
        continue;
      }
      if (handling === "retry") {
        failures++;
        this.events.retrying?.(error, failures);
        await new Promise((resolve) => setTimeout(resolve, this.delay(failures)));
        continue;
      }
      console.error(`history: ${op.command} refused, let go: ${error.message}`);
      this.queue.shift();
      recoveries = 0;
      this.events.dropped?.(op, error);
    }
    this.running = false;
    for (const resolve of this.idleWaiters.splice(0)) resolve();
  }

  private delay(failures: number): number {
    return Math.min(this.backoff.maxMs, this.backoff.firstMs * 2 ** (failures - 1));
  }
}
