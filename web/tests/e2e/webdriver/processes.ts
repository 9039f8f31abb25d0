/**
 * Child processes of the WebDriver harness and the process tree they make.
 *
 * Every child runs in its own process group, so that a kill reaches its children too (the
 * driver's program and the program's web processes); whatever is still running when the Node
 * process exits is killed then.
 */
import { spawn, type ChildProcess } from "node:child_process";
import { readdirSync, readFileSync, readlinkSync } from "node:fs";
import { writeFile } from "node:fs/promises";
import { createServer } from "node:net";
import { createInterface } from "node:readline";

export type Env = Record<string, string | undefined>;

const running = new Set<ChildProcess>();

function killGroup(child: ChildProcess, signal: NodeJS.Signals): void {
  if (child.pid === undefined) return;
  try {
    process.kill(-child.pid, signal);
  } catch {
    // already gone
  }
}

process.on("exit", () => {
  for (const child of running) killGroup(child, "SIGKILL");
});

/** Starts a child in a group of its own; `input`, when given, is written to its stdin, which is then closed. */
export function start(command: string, args: string[], env: Env, logFile?: string, input?: string): ChildProcess {
  const child = spawn(command, args, {
    env: env as NodeJS.ProcessEnv,
    detached: true,
    stdio: [input === undefined ? "ignore" : "pipe", "pipe", "pipe"],
  });
  if (input !== undefined) child.stdin!.end(input);
  running.add(child);
  child.once("exit", () => running.delete(child));
  if (logFile) {
    const append = (chunk: Buffer) => void writeFile(logFile, chunk, { flag: "a" }).catch(() => {});
    child.stdout?.on("data", append);
    child.stderr?.on("data", append);
  }
  return child;
}

export async function stop(child: ChildProcess | undefined): Promise<void> {
  if (child === undefined) return;
  const exited = new Promise<void>((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve();
    else child.once("exit", () => resolve());
  });
  killGroup(child, "SIGTERM");
  const timer = setTimeout(() => killGroup(child, "SIGKILL"), 3000);
  await exited;
  clearTimeout(timer);
  // Helpers of the group may outlive its leader for a moment.
  killGroup(child, "SIGKILL");
  running.delete(child);
}

export function firstLine(child: ChildProcess, what: string, timeoutMs = 10_000): Promise<string> {
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout! });
    const timer = setTimeout(() => reject(new Error(`${what} did not start`)), timeoutMs);
    lines.once("line", (line) => {
      clearTimeout(timer);
      lines.close();
      resolve(line.trim());
    });
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`${what} exited with status ${code}`));
    });
  });
}

export async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      server.close(() => resolve(typeof address === "object" && address ? address.port : 0));
    });
  });
}

export interface ProcessInfo {
  pid: number;
  parent: number;
  name: string; // the kernel's command name, at most 15 characters
  exe: string | null; // what it runs, when it may be read
}

function readProcess(pid: number): ProcessInfo | null {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    // The name is in brackets and may itself hold blanks and brackets.
    const close = stat.lastIndexOf(")");
    const fields = stat.slice(close + 2).split(" ");
    let exe: string | null = null;
    try {
      exe = readlinkSync(`/proc/${pid}/exe`);
    } catch {
      // a process of another user, or a zombie
    }
    return { pid, parent: Number(fields[1]), name: stat.slice(stat.indexOf("(") + 1, close), exe };
  } catch {
    return null; // gone meanwhile
  }
}

/** The processes that descend from `root` now, not counting it. */
export function descendants(root: number): ProcessInfo[] {
  const all = readdirSync("/proc")
    .filter((entry) => /^\d+$/.test(entry))
    .map((entry) => readProcess(Number(entry)))
    .filter((info): info is ProcessInfo => info !== null);
  const found: ProcessInfo[] = [];
  const parents = new Set([root]);
  // Parents come before their children in no particular order: repeat until nothing is added.
  for (let added = true; added; ) {
    added = false;
    for (const info of all) {
      if (parents.has(info.parent) && !parents.has(info.pid)) {
        parents.add(info.pid);
        found.push(info);
        added = true;
      }
    }
  }
  return found;
}
