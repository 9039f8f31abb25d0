// A 1 MiB reply streamed at 2,000 chunks a second through the real program, saved as it streams:
// the bytes the history's thread writes to the file for it (write and pwrite calls, so the
// write-ahead log and its checkpoints into the file are counted, read from the thread's
// /proc/<pid>/task/<tid>/io `wchar`; the file lives on a disk, so `write_bytes` is printed too),
// against the reply's own size; and the page's main-thread time per frame in the history's
// entry points, with saving on and off.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { expect } from "@playwright/test";
import { median, report } from "../report";
import type { Host } from "../../e2e/webdriver/harness";
import { connectModel, test } from "../../e2e/webdriver/modelServer";
import { activeMessages, historyFile, repliesEnded, savedRows, send } from "../../e2e/webdriver/savedHistory";
import { exposeStore, signInThroughStore, storeAct } from "../../e2e/webdriver/workspace";

// Arabic prose and code, cut by the fake server into pieces of PIECE characters and sent over
// and over, RATE pieces a second for SECONDS: about 1 MiB.
const PIECE = 208;
const RATE = 2000;
const SECONDS = 2;
const QUESTION = Array.from({ length: 16 }, (_, i) => `// ${i} مرحبا بالعالم، هذا سطر من الرد\nconst value${i} = compute(${i}, "نخلة");\n`).join("");

/** The history thread's write counters now ("history" is its name). */
function historyWrites(host: Host): { wchar: number; writeBytes: number } {
  const pid = host.appPid();
  if (pid === null) throw new Error("the program is not running");
  const tasks = readdirSync(`/proc/${pid}/task`);
  const tid = tasks.find((t) => readFileSync(`/proc/${pid}/task/${t}/comm`, "utf8").trim() === "history");
  if (!tid) throw new Error("no thread named history in the program");
  const io = Object.fromEntries(
    readFileSync(`/proc/${pid}/task/${tid}/io`, "utf8")
      .trim()
      .split("\n")
      .map((line) => line.split(": ") as [string, string]),
  );
  return { wchar: Number(io.wchar), writeBytes: Number(io.write_bytes) };
}

interface FrameSample {
  /** Main-thread time in the store's reply actions (the history's per-frame entry is called from them). */
  actions: number;
  /** In timer callbacks (the history's flush of a second's text, and the first of its writes sent). */
  timers: number;
  interval: number;
}

/**
 * Times, in every frame until stopped, the page's calls of the store actions a streaming reply
 * goes through (the history module is called from inside them) and every timer callback (the
 * module flushes a second's text from one); the difference between saving on and off is the
 * history's share. The frame's length is kept too.
 */
function startFrameTiming(host: Host): Promise<void> {
  return host.run(() => {
    type Api = { getState(): Record<string, unknown>; setState(s: Record<string, unknown>): void };
    const w = window as unknown as { __store: Api; __frames?: { samples: FrameSample[]; stop(): void } };
    const spent = { actions: 0, timers: 0 };
    const timed =
      <A extends unknown[], R>(fn: (...a: A) => R, into: keyof typeof spent) =>
      (...args: A): R => {
        const started = performance.now();
        try {
          return fn(...args);
        } finally {
          spent[into] += performance.now() - started;
        }
      };
    const actions = ["setReplyText", "finishReply"];
    const originals = actions.map((name) => w.__store.getState()[name] as (...a: unknown[]) => unknown);
    w.__store.setState(Object.fromEntries(actions.map((name, i) => [name, timed(originals[i], "actions")])));
    const setTimer = window.setTimeout;
    window.setTimeout = ((fn: TimerHandler, ms?: number, ...rest: unknown[]) =>
      setTimer(typeof fn === "function" ? timed(fn as (...a: unknown[]) => unknown, "timers") : fn, ms, ...rest)) as typeof window.setTimeout;
    const samples: FrameSample[] = [];
    let running = true;
    let last = performance.now();
    const frame = (now: number) => {
      samples.push({ ...spent, interval: now - last });
      spent.actions = 0;
      spent.timers = 0;
      last = now;
      if (running) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    w.__frames = {
      samples,
      stop: () => {
        running = false;
        window.setTimeout = setTimer;
        w.__store.setState(Object.fromEntries(actions.map((name, i) => [name, originals[i]])));
      },
    };
  });
}

const stopFrameTiming = (host: Host) =>
  host.run(() => {
    const w = window as unknown as { __frames: { samples: FrameSample[]; stop(): void } };
    w.__frames.stop();
    return w.__frames.samples;
  });

const fileBytes = (host: Host) =>
  ["", "-wal"].reduce((sum, end) => {
    try {
      return sum + statSync(historyFile(host) + end).size;
    } catch {
      return sum;
    }
  }, 0);

/** Streams the reply into a new conversation; its text and the frames it took. */
async function streamReply(host: Host, saving: boolean): Promise<{ reply: string; frames: FrameSample[] }> {
  await storeAct(host, "setSaveHistory", saving);
  await storeAct(host, "createConversation");
  await startFrameTiming(host);
  await send(host, QUESTION);
  await repliesEnded(host, 2, "the streamed reply", 60_000);
  const frames = await stopFrameTiming(host);
  return { reply: (await activeMessages(host))[1].content, frames };
}

const max = (values: number[]) => Math.max(...values);
const describe = (values: number[]) => `median ${median(values).toFixed(0)}, longest ${max(values).toFixed(0)} ms, ${values.length} frames`;

test("a 1 MiB reply streamed at 2,000 chunks a second: bytes written to the history file, page time per frame", async ({ host, server }) => {
  await connectModel(host, server);
  await signInThroughStore(host);
  await exposeStore(host);
  // The file is made, and its first conversation written, before the counting begins.
  await send(host, "warm up");
  await repliesEnded(host, 2, "the first reply");
  await host.waitFor(() => savedRows(host).length === 2, { message: "the first exchange in the file" });
  await server.scenario("fast-echo", { rate: RATE, seconds: SECONDS, piece: PIECE });

  const before = historyWrites(host);
  const sizeBefore = fileBytes(host);
  const saved = await streamReply(host, true);
  await host.waitFor(() => savedRows(host).some((r) => r.state === "complete" && r.content === saved.reply), {
    timeoutMs: 30_000,
    message: "the reply finished in the file",
  });
  const after = historyWrites(host);
  const replyBytes = Buffer.byteLength(saved.reply);
  const questionBytes = Buffer.byteLength(QUESTION);
  expect(replyBytes).toBeGreaterThan(900 * 1024);

  const mib = 1024 * 1024;
  const written = after.wchar - before.wchar;
  report("the reply streamed", replyBytes / mib, "MiB", `${RATE * SECONDS} chunks of ${PIECE} characters at ${RATE}/s`);
  report("written to the history file for it, write-ahead log included", written / mib, "MiB", `${(written / replyBytes).toFixed(2)}x the reply; goal at most 3x (the question's ${questionBytes} B included)`);
  report("of which reached the disk (write_bytes)", (after.writeBytes - before.writeBytes) / mib, "MiB");
  report("the file and its log grew by", (fileBytes(host) - sizeBefore) / mib, "MiB");
  console.log("the old way (the reply saved whole every 2 s) for a 1 MiB reply: history_bench's figure above");

  // The page's clock counts whole milliseconds: a frame's own figure says only whether it took
  // one or more, while the sum over the stream, its calls starting at random within a tick, is
  // right on average.
  const unsaved = await streamReply(host, false);
  const share = (frames: FrameSample[], what: "actions" | "timers") => frames.map((f) => f[what]);
  const sum = (values: number[]) => values.reduce((a, b) => a + b, 0);
  for (const what of ["actions", "timers"] as const) {
    for (const [name, frames] of [["saving on", saved.frames], ["saving off", unsaved.frames]] as const) {
      const spent = share(frames, what);
      const long = spent.filter((t) => t >= 1).length;
      report(`page time in the reply's ${what === "actions" ? "store actions" : "timer callbacks"}, ${name}`, sum(spent), "ms", `${frames.length} frames, ${(sum(spent) / frames.length).toFixed(3)} ms a frame, ${long} frames at 1 ms or more, longest ${max(spent).toFixed(0)} ms`);
    }
  }
  const perFrame = (frames: FrameSample[]) => sum(frames.map((f) => f.actions + f.timers)) / frames.length;
  report("the history's share a frame (on minus off)", perFrame(saved.frames) - perFrame(unsaved.frames), "ms", "goal: no frame over 1");
  const intervals = (frames: FrameSample[]) => frames.map((f) => f.interval);
  report("frame length while it streams, saving on", median(intervals(saved.frames)), "ms", describe(intervals(saved.frames)));
  report("frame length while it streams, saving off", median(intervals(unsaved.frames)), "ms", describe(intervals(unsaved.frames)));
});
