// Connected replies in the real program against the fake model server on loopback:
//  - what the program adds to the time to the first token: Enter to the first text painted, set
//    against a direct HTTP client's time to the first byte of the same server (medians of 20);
//  - a fast stream (2,000 chunks a second for 10 s, Arabic and code mixed): the main thread's
//    work per frame while it streams, and whether every character arrived in order; side by side
//    with the simplest page drawing the same stream in MiniBrowser (./reference.ts);
//  - a realistic stream (60 chunks a second, a fast hosted model's pace, for a 4,000-word reply
//    with code and a table): the 90th percentile of the work per frame, and the frames over 16 ms;
//  - the program's resident memory before and after 200 replies of 4,000 characters.
import { readFile } from "node:fs/promises";
import { median, report } from "../report";
import { percentile, startFrameWork, stopFrameWork } from "./frameWork";
import { referenceStream } from "./reference";
import { expect } from "../../e2e/webdriver/fixtures";
import type { Host } from "../../e2e/webdriver/harness";
import { ModelServer, connectModel, test } from "../../e2e/webdriver/modelServer";
import { signIn, storeAct, storeRead } from "../../e2e/webdriver/workspace";


async function ready(host: Host, server: ModelServer): Promise<void> {
  await signIn(host);
  await connectModel(host, server);
  await storeAct(host, "createConversation");
}

/**
 * Types `text` into the composer and presses Enter, as the user would; resolves with the time
 * from the key press until a frame is painted in which the reply shows the text `first`, and
 * with the reply's text once it has ended.
 */
function sendAndTime(host: Host, text: string, first: string, timeoutMs = 60_000) {
  return host.run(
    async (text: string, first: string, timeoutMs: number) => {
      const frame = () => new Promise<number>((resolve) => requestAnimationFrame(resolve));
      const field = document.querySelector('[data-testid="composer"] textarea') as HTMLTextAreaElement;
      const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
      setValue.call(field, text);
      field.dispatchEvent(new Event("input", { bubbles: true }));
      await frame();
      const replies = () => document.querySelectorAll('[data-testid="message-row"][data-role="assistant"]');
      const before = replies().length;
      const started = performance.now();
      field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
      const deadline = started + timeoutMs;
      let firstPainted = -1;
      for (;;) {
        const painted = await frame();
        const reply = replies()[before] as HTMLElement | undefined;
        const shown = reply?.querySelector('[data-testid="message-bubble"]')?.textContent ?? "";
        if (firstPainted < 0 && shown.startsWith(first)) firstPainted = painted - started;
        const streaming = document.querySelector('[title="Stop generating"]') !== null;
        if (firstPainted >= 0 && reply && !streaming) return { firstMs: firstPainted, text: shown };
        if (performance.now() > deadline) throw new Error(`no reply after ${timeoutMs} ms (shown: ${shown.slice(0, 80)})`);
      }
    },
    text,
    first,
    timeoutMs,
  ) as Promise<{ firstMs: number; text: string }>;
}

/** A direct client's time to the first byte of a streamed reply from the same server. */
async function directFirstByte(server: ModelServer, text: string): Promise<number> {
  const started = performance.now();
  const answer = await fetch(`${server.url}/v1/chat/completions`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ model: "echo", stream: true, messages: [{ role: "user", content: text }] }),
  });
  const reader = answer.body!.getReader();
  await reader.read();
  const elapsed = performance.now() - started;
  await reader.cancel();
  return elapsed;
}

test("time to the first token: the program against a direct client", async ({ host, server }) => {
  await ready(host, server);
  const rounds = 20;
  const app: number[] = [];
  const direct: number[] = [];
  for (let i = 0; i < rounds; i++) {
    const text = `Round ${i}: مرحبا, what is a palm tree?`;
    direct.push(await directFirstByte(server, text));
    app.push((await sendAndTime(host, text, text.slice(0, 3))).firstMs);
  }
  report("first token, program: Enter to first text painted", median(app), "ms", "median of 20");
  report("first token, direct client: request to first byte", median(direct), "ms", "median of 20");
  report("first token, added by the program", median(app) - median(direct), "ms", "goal: under 15");
});

test("a fast stream: main-thread work per frame, and nothing lost", async ({ host, server }) => {
  await ready(host, server);
  // Paragraphs of Arabic with inline code around a code block; the server says it over and over
  // (the composer sends the message trimmed).
  const message = "النخلة شجرة مباركة `const palm = new Tree({ fruit: 'dates' });` تنمو في الصحراء.\n\n```ts\nconst dates = palm.harvest();\n```\n\nوالتمر غذاء. ";
  await server.scenario("fast-echo", { rate: 2000, seconds: 10 } as never);
  await startFrameWork(host);
  // The main threads' own CPU time (a process's main thread has the process's id): what the
  // gaps above count also holds time the thread waited for a core.
  const threads = { page: host.webProcesses()[0], program: host.appPid()! };
  const cpuBefore = { page: await threadCpuMs(threads.page), program: await threadCpuMs(threads.program) };
  const { text } = await sendAndTime(host, message, message.slice(0, 3), 120_000);
  const cpu = {
    page: (await threadCpuMs(threads.page)) - cpuBefore.page,
    program: (await threadCpuMs(threads.program)) - cpuBefore.program,
  };
  const busy = await stopFrameWork(host);
  const pieces = [...message.trim().matchAll(/[\s\S]{1,3}/gu)].map((m) => m[0]);
  const expected = Array.from({ length: 2000 * 10 }, (_, i) => pieces[i % pieces.length]).join("");
  const [conversations, active] = (await Promise.all([storeRead(host, "conversations"), storeRead(host, "activeConversationId")])) as [
    { id: string; messages: { role: string; content: string }[] }[],
    string,
  ];
  const stored = conversations.find((c) => c.id === active)?.messages.at(-1)?.content ?? "";
  const whole = stored === expected;
  // The same stream drawn by the simplest page in MiniBrowser, measured the same way.
  const view = await host.run(() => ({ width: innerWidth, height: innerHeight }));
  await server.scenario("fast-echo", { rate: 2000, seconds: 10 } as never);
  const reference = await referenceStream(server, message.trim(), view, 120_000);
  report("fast stream, frames painted in 10 s", busy.length, "frames", `reference: ${reference.busy.length}`);
  report("fast stream, main-thread work per frame", median(busy), "ms", "median; goal: under 8");
  report("fast stream, main-thread work per frame", percentile(busy, 0.9), "ms", "90th percentile");
  report("fast stream, reference page in MiniBrowser", median(reference.busy), "ms", "median");
  report("fast stream, reference page in MiniBrowser", percentile(reference.busy, 0.9), "ms", "90th percentile");
  report("fast stream, program against the reference", median(busy) / median(reference.busy), "×", "median; goal: at most 1.2");
  report("fast stream, program against the reference", percentile(busy, 0.9) / percentile(reference.busy, 0.9), "×", "90th percentile; goal: at most 1.5");
  report("fast stream, web process main thread CPU per frame", cpu.page / busy.length, "ms", "mean");
  report("fast stream, program main thread CPU", cpu.program, "ms", "for the whole stream");
  report("fast stream, characters received", stored.length, "characters", whole ? "all, in order" : `expected ${expected.length}`);
  expect(text.length, "the reply is drawn").toBeGreaterThan(0);
  expect(whole, "every character arrives, in order").toBe(true);
  expect(reference.text, "the reference page receives the same text").toBe(expected);
});

// A part of a long answer, with a heading, a list, code and a table; said over and over it makes
// the realistic reply. It starts and ends with a paragraph, as the repeats run into each other.
const ANSWER_PART = [
  "Date palms grow where summers are long and dry, and they need deep water at the roots.",
  "## Planting",
  "1. Choose a sunny place with sandy soil that drains well.\n2. Dig a hole twice as wide as the root ball.\n3. Water deeply once a week for the first year.",
  "```ts\ninterface Palm {\n  name: string;\n  heightM: number;\n  fruit: \"dates\" | \"none\";\n}\n\nconst grove: Palm[] = [\n  { name: \"Medjool\", heightM: 15, fruit: \"dates\" },\n  { name: \"Deglet Noor\", heightM: 20, fruit: \"dates\" },\n];\n\nexport function harvest(palms: Palm[]): number {\n  return palms.filter((palm) => palm.fruit === \"dates\").length * 70;\n}\n```",
  "| Variety | Height | Harvest |\n| --- | --- | --- |\n| Medjool | 15 m | September |\n| Deglet Noor | 20 m | October |\n| Barhi | 12 m | August |",
  "The **fruit** ripens in stages, from the green *kimri* to the soft *rutab* and the dry *tamr*; each stage has its own taste, and growers pick by hand, climbing the trunk with a belt of rope. " +
    "A grown palm gives seventy kilograms of dates a year, and lives for a century if its crown is kept clean of dead leaves.",
].join("\n\n");

test("a realistic stream: 60 chunks a second for a 4,000-word reply with code and a table", async ({ host, server }) => {
  await ready(host, server);
  const words = ANSWER_PART.split(/\s+/).length;
  const repeats = Math.ceil(4000 / words);
  // The server sends the message in pieces of three characters, over and over.
  const chunks = repeats * [...ANSWER_PART].length / 3;
  const seconds = Math.ceil(chunks / 60);
  await server.scenario("fast-echo", { rate: 60, seconds } as never);
  await host.scriptTimeout((seconds + 90) * 1000);
  await startFrameWork(host);
  const { text } = await sendAndTime(host, ANSWER_PART, ANSWER_PART.slice(0, 3), (seconds + 60) * 1000);
  const busy = await stopFrameWork(host);
  // The first frame takes the new message and the reply's row.
  const over = busy.slice(1).filter((work) => work > 16).length;
  report("realistic stream, words and seconds", repeats * words, "words", `over ${seconds} s, ${busy.length} frames`);
  report("realistic stream, main-thread work per frame", median(busy), "ms", "median");
  report("realistic stream, main-thread work per frame", percentile(busy, 0.9), "ms", "90th percentile");
  report("realistic stream, frames over 16 ms after the first", over, "frames", "goal: none");
  expect(text.length, "the reply is drawn").toBeGreaterThan(0);
});

/** A thread's CPU time so far (user and system), from /proc; the main thread's id is the process's. */
async function threadCpuMs(pid: number): Promise<number> {
  const stat = await readFile(`/proc/${pid}/task/${pid}/stat`, "utf8");
  // The fields after the command name, which is in parentheses and may hold spaces.
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  const ticks = Number(fields[11]) + Number(fields[12]); // utime and stime, fields 14 and 15
  return (ticks * 1000) / 100; // USER_HZ is 100 on Linux
}

async function rssKiB(pid: number): Promise<number> {
  const status = await readFile(`/proc/${pid}/status`, "utf8");
  return Number(/^VmRSS:\s+(\d+)/m.exec(status)?.[1] ?? 0);
}

test("memory over 200 replies of 4,000 characters", async ({ host, server }) => {
  await ready(host, server);
  const text = (i: number) => `${i}: ` + "نخلة palm ".repeat(400).slice(0, 4000 - `${i}: `.length);
  // One reply first, so that what is made once (the client, its connection) is in the baseline.
  await sendAndTime(host, text(0), text(0).slice(0, 3));
  await storeAct(host, "clearAllConversations");
  await storeAct(host, "createConversation");
  const pid = host.appPid()!;
  const before = await rssKiB(pid);
  let peak = before;
  for (let i = 1; i <= 200; i++) {
    await sendAndTime(host, text(i), text(i).slice(0, 3));
    if (i % 20 === 0) {
      peak = Math.max(peak, await rssKiB(pid));
      // A conversation of 20 exchanges at a time, as a user would start new ones.
      await storeAct(host, "createConversation");
    }
  }
  await storeAct(host, "clearAllConversations");
  const settled = Date.now() + 30_000;
  let after = await rssKiB(pid);
  while (Date.now() < settled) {
    await new Promise((resolve) => setTimeout(resolve, 2000));
    after = await rssKiB(pid);
  }
  report("200 replies, program memory before", before, "KiB");
  report("200 replies, program memory at the peak", peak, "KiB");
  report("200 replies, program memory 30 s after clearing", after, "KiB");
  report("200 replies, after against before", ((after - before) / before) * 100, "%", "goal: within 5");
});
