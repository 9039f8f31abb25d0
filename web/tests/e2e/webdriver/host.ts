// One running program under WebDriver, as a test sees it: the page, the window, the desktop
// around it and the processes behind it (started by startHost in ./harness.ts).
import { spawnSync, type ChildProcess } from "node:child_process";
import { existsSync, realpathSync } from "node:fs";
import { readFile, rm, writeFile } from "node:fs/promises";
import path from "node:path";
import { descendants, stop } from "./processes";
import { sanitizerReports } from "./sanitizers";
import { waitFor } from "./wait";
import { request, runnerScript, WebDriverError } from "./webdriver";

export const WINDOW_TITLE = "Nakhlora AI";

/** Starts the program (the wrapper at `wrapper`) in a new WebDriver session; its id. */
export async function openSession(driverUrl: string, wrapper: string): Promise<string> {
  const created = (await request(`${driverUrl}/session`, "POST", {
    capabilities: {
      alwaysMatch: {
        "webkitgtk:browserOptions": { binary: wrapper, args: ["--automation"] },
        // A box the page opens stays open for the test to read and answer.
        unhandledPromptBehavior: "ignore",
      },
    },
  })) as { sessionId: string };
  return created.sessionId;
}

export type CallResult = { ok: unknown } | { error: string } | { pending: true };

export interface Geometry {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface RecordedNotification {
  app_name: string;
  app_icon: string;
  summary: string;
  body: string;
  timeout: number;
  hints: Record<string, string>;
}

export interface HostParts {
  dir: string;
  env: NodeJS.ProcessEnv;
  driverUrl: string;
  sessionId: string;
  processes: ChildProcess[]; // in the order they are stopped
  driver: ChildProcess;
  bus: ChildProcess;
  program: string;
  logFile: string;
}

export class Host {
  private closed: Promise<string[]> | null = null;
  readonly dir: string;
  readonly env: NodeJS.ProcessEnv;
  private readonly driverUrl: string;
  private sessionId: string;
  private readonly program: string;
  private scriptMs = 30_000;

  constructor(private readonly parts: HostParts) {
    ({ dir: this.dir, env: this.env, driverUrl: this.driverUrl, sessionId: this.sessionId } = parts);
    this.program = realpathSync(parts.program);
  }

  get downloads(): string {
    return path.join(this.dir, "downloads");
  }

  private session(endpoint: string): string {
    return `${this.driverUrl}/session/${this.sessionId}${endpoint}`;
  }

  async run<A extends unknown[], R>(fn: (...args: A) => R | Promise<R>, ...args: A): Promise<R> {
    const result = (await request(
      this.session("/execute/async"),
      "POST",
      { script: runnerScript(fn.toString()), args },
      Math.max(60_000, this.scriptMs + 10_000),
    )) as { ok?: R; thrown?: string };
    if (result.thrown !== undefined) throw new Error(`page script failed: ${result.thrown}`);
    return result.ok as R;
  }

  call(command: string, args?: Record<string, unknown>, { timeoutMs = 5000 } = {}): Promise<CallResult> {
    return this.run(
      (name: string, values: Record<string, unknown> | null, wait: number) =>
        new Promise<CallResult>((resolve) => {
          const bridge = (window as unknown as { __HOST_BRIDGE__: { call(c: string, a?: unknown): Promise<unknown> } })
            .__HOST_BRIDGE__;
          setTimeout(() => resolve({ pending: true }), wait);
          bridge.call(name, values ?? undefined).then(
            (value) => resolve({ ok: value }),
            (error) => resolve({ error: String(error) }),
          );
        }),
      command,
      args ?? null,
      timeoutMs,
    );
  }

  waitFor<T>(check: () => T | Promise<T>, options?: { timeoutMs?: number; intervalMs?: number; message?: string }): Promise<T> {
    return waitFor(check, options);
  }

  // WebKitWebDriver may answer the navigation before the old document is gone, so the old one is
  // marked first and the wait is for a loaded document without the mark. A path is the app's; a
  // whole address is taken as it is.
  async navigate(pagePath: string): Promise<void> {
    await this.run(() => {
      (window as unknown as { __leaving__?: boolean }).__leaving__ = true;
    });
    const url = /^[a-z]+:/.test(pagePath) ? pagePath : `nakhlora://app${pagePath}`;
    await request(this.session("/url"), "POST", { url });
    await waitFor(
      () => this.run(() => document.readyState === "complete" && !(window as unknown as { __leaving__?: boolean }).__leaving__),
      { message: `a new document for ${pagePath}` },
    );
  }

  async url(): Promise<string> {
    return (await request(this.session("/url"), "GET")) as string;
  }

  async screenshot(file?: string): Promise<Buffer> {
    const png = Buffer.from((await request(this.session("/screenshot"), "GET")) as string, "base64");
    if (file) await writeFile(file, png);
    return png;
  }

  async screenshotScreen(file: string): Promise<void> {
    const result = spawnSync("import", ["-window", "root", file], { env: this.env });
    if (result.status !== 0) throw new Error(`import failed: ${result.stderr}`);
  }

  xdotool(...args: string[]): string {
    const result = spawnSync("xdotool", args, { env: this.env, encoding: "utf8" });
    if (result.status !== 0) throw new Error(`xdotool ${args.join(" ")} failed: ${result.stderr}`);
    return result.stdout;
  }

  private windowIds(): string[] {
    const result = spawnSync("xdotool", ["search", "--onlyvisible", "--name", `^${WINDOW_TITLE}$`], {
      env: this.env,
      encoding: "utf8",
    });
    return result.stdout.split("\n").filter(Boolean);
  }

  /** How long a page script may run before the driver gives up on it (the driver's default: 30 s). */
  async scriptTimeout(ms: number): Promise<void> {
    await request(this.session("/timeouts"), "POST", { script: ms });
    this.scriptMs = ms;
  }

  /** Sets the size of the session's window, frame included. */
  async resizeWindow(width: number, height: number): Promise<void> {
    await request(this.session("/window/rect"), "POST", { width, height });
  }

  async windowCount(): Promise<number> {
    return this.windowIds().length;
  }

  /** The geometry of the main window, or of the window with the X id given. */
  async windowGeometry(windowId?: string): Promise<Geometry> {
    const id = windowId ?? (await waitFor(() => this.windowIds()[0], { message: "the main window" }));
    const fields = Object.fromEntries(
      this.xdotool("getwindowgeometry", "--shell", id)
        .split("\n")
        .filter(Boolean)
        .map((line) => line.split("=") as [string, string]),
    );
    return { x: Number(fields.X), y: Number(fields.Y), width: Number(fields.WIDTH), height: Number(fields.HEIGHT) };
  }

  async pagePointToScreen(x: number, y: number): Promise<{ x: number; y: number }> {
    const window = await this.windowGeometry();
    return { x: window.x + Math.round(x), y: window.y + Math.round(y) };
  }

  async click(selector: string, text?: string): Promise<void> {
    const center = await this.run(
      (query: string, wanted: string | null) => {
        const element = Array.from(document.querySelectorAll(query)).find(
          (e) => wanted === null || (e.textContent ?? "").trim().startsWith(wanted),
        );
        if (element === undefined) return null;
        const rect = element.getBoundingClientRect();
        return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
      },
      selector,
      text ?? null,
    );
    if (center === null) throw new Error(`no element matches ${selector}${text === undefined ? "" : ` and reads ${text}`}`);
    const point = await this.pagePointToScreen(center.x, center.y);
    this.xdotool("mousemove", String(point.x), String(point.y), "click", "1");
  }

  async pressAt(x: number, y: number, { moveBy, steps = 10 }: { moveBy?: { x: number; y: number }; steps?: number } = {}): Promise<void> {
    // A window listener in the capture phase sees the press before any page listener can stop it.
    const before = await this.run(() => {
      const w = window as unknown as { __harnessPresses?: number };
      if (w.__harnessPresses === undefined) {
        w.__harnessPresses = 0;
        window.addEventListener("mousedown", () => w.__harnessPresses!++, true);
      }
      return w.__harnessPresses;
    });
    this.xdotool("mousemove", String(x), String(y), "mousedown", "1");
    await waitFor(() => this.run((count: number) => (window as unknown as { __harnessPresses: number }).__harnessPresses > count, before), {
      message: "the page to get the press",
    });
    // The host handles a page's messages in order: once a later call is answered, whatever the
    // page sent for the press (a move drag, say) has been carried out.
    await this.call("app.name");
    if (moveBy) {
      for (let i = 1; i <= steps; i++) {
        this.xdotool("mousemove", String(Math.round(x + (moveBy.x * i) / steps)), String(Math.round(y + (moveBy.y * i) / steps)));
      }
    }
    this.xdotool("mouseup", "1");
  }

  /** The text of the page's open alert, confirmation or prompt box, or null while none is open. */
  async alertText(): Promise<string | null> {
    try {
      return (await request(this.session("/alert/text"), "GET")) as string;
    } catch (error) {
      if (error instanceof WebDriverError && error.message.includes("no such alert")) return null;
      throw error;
    }
  }

  /** Answers the open box as the user would with OK (accept) or Cancel (dismiss). */
  async answerAlert(answer: "accept" | "dismiss"): Promise<void> {
    await request(this.session(`/alert/${answer}`), "POST", {});
  }

  async notifications(): Promise<RecordedNotification[]> {
    const file = path.join(this.dir, "notifications.jsonl");
    if (!existsSync(file)) return [];
    return (await readFile(file, "utf8"))
      .split("\n")
      .filter(Boolean)
      .map((line) => JSON.parse(line) as RecordedNotification);
  }

  async log(): Promise<string> {
    return existsSync(this.parts.logFile) ? readFile(this.parts.logFile, "utf8") : "";
  }

  // A fresh start lands on /auth through the pages' router. Tests begin once it has: a
  // navigation of theirs that cut into the router's would be undone by the router's fallback
  // to a full load of /auth.
  async startPageShown(): Promise<void> {
    await waitFor(() => this.run(() => document.readyState === "complete" && location.pathname === "/auth"), {
      message: "the start page to land on /auth",
    });
  }

  /**
   * Ends the program (closing its session, or with `signal` as a crash would) and starts it again
   * on the same display, bus and home, as a user starting it again would.
   */
  async restart(signal?: NodeJS.Signals): Promise<void> {
    const pid = this.appPid();
    if (signal && pid !== null) process.kill(pid, signal);
    await request(this.session(""), "DELETE", undefined, 20_000).catch(() => {});
    await waitFor(() => this.appPid() === null, { timeoutMs: 20_000, message: "the program to end" });
    this.sessionId = await openSession(this.driverUrl, path.join(this.dir, "app"));
    await this.startPageShown();
  }

  /** The program's process id while it runs (the driver starts it through a wrapper). */
  appPid(): number | null {
    return descendants(this.parts.driver.pid!).find((p) => p.exe === this.program)?.pid ?? null;
  }

  /** The program's web processes now. */
  webProcesses(): number[] {
    const app = this.appPid();
    return app === null ? [] : descendants(app).filter((p) => p.name.startsWith("WebKitWebProces")).map((p) => p.pid);
  }

  /** How the program ended (its exit status, 128 + the signal if one ended it), null while it runs. */
  async exitStatus(): Promise<number | null> {
    const file = path.join(this.dir, "exit-status");
    return existsSync(file) ? Number((await readFile(file, "utf8")).trim()) : null;
  }

  async waitForExit(timeoutMs = 20_000): Promise<number> {
    const ended = await waitFor(
      async () => {
        const status = await this.exitStatus();
        return status === null ? null : { status };
      },
      { timeoutMs, message: "the program to end" },
    );
    return ended!.status; // waitFor returns only a truthy value
  }

  /** Stops or resumes the session bus daemon, as a bus that hangs would. */
  pauseBus(paused: boolean): void {
    process.kill(this.parts.bus.pid!, paused ? "SIGSTOP" : "SIGCONT");
  }

  /** Like run(), in the frame that the first element matching `selector` shows. */
  async runInFrame<A extends unknown[], R>(selector: string, fn: (...args: A) => R | Promise<R>, ...args: A): Promise<R> {
    const element = await request(this.session("/element"), "POST", { using: "css selector", value: selector });
    await request(this.session("/frame"), "POST", { id: element });
    try {
      return await this.run(fn, ...args);
    } finally {
      await request(this.session("/frame/parent"), "POST", {});
    }
  }

  /**
   * Ends the session, which closes the window, so that the program ends through its own
   * shutdown; then stops everything else. Returns the sanitizers' reports. Idempotent.
   */
  close(): Promise<string[]> {
    this.closed ??= (async () => {
      await request(this.session(""), "DELETE", undefined, 20_000).catch(() => {});
      await waitFor(() => this.appPid() === null, { timeoutMs: 20_000, message: "the program to end" }).catch(() => {});
      // Driver (with the program and its web processes) first, then what they used.
      for (const child of this.parts.processes) await stop(child);
      const reports = await sanitizerReports(this.dir);
      await removeFolder(this.dir);
      return reports;
    })();
    return this.closed;
  }
}

// A web process that is still going down may write into the folder while it is removed.
export async function removeFolder(dir: string): Promise<void> {
  await rm(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }).catch(() => {});
}
