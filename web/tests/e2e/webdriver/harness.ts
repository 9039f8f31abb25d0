/**
 * WebDriver harness for the real desktop host.
 *
 * Runs `build/app-automation` (the program with WebDriver automation compiled in) the way a
 * user's desktop would, but private to one test: its own X display (Xvfb) with a window manager
 * (openbox), its own session bus (dbus-daemon), its own home and XDG folders, and a
 * `WebKitWebDriver` that starts the program for a WebDriver session (as `app-automation
 * --automation`, reaching it through WebKit's inspector server). Everything is shut down by
 * `close()`, also when a test fails, and at the latest when the Node process exits.
 *
 * Most tests use the Playwright fixture in ./fixtures.ts:
 *
 *     import { test, expect } from "./fixtures";
 *     test.use({ hostOptions: { notificationServer: true } });      // optional
 *     test("...", async ({ host }) => {
 *       expect(await host.call("window.isMaximized", { label: "main" })).toEqual({ ok: false });
 *     });
 *
 * API (methods return promises, except xdotool):
 *   startHost(options)            start everything and open a session; returns a Host.
 *   startBundleServe()            the bundle over loopback HTTP ({ url, close }), for Chromium.
 *   host.run(fn, ...args)         run `fn` in the page (it may be async; args and result are JSON
 *                                 values) and return its result; throws when it throws. `fn`
 *                                 travels as source text: it cannot use Node-side variables,
 *                                 pass them as args.
 *   host.call(command, args)      __HOST_BRIDGE__.call(command, args) from the page:
 *                                 { ok: value } or { error: text }. Waits at most `timeoutMs`
 *                                 (default 5 s) and answers { pending: true } if the promise
 *                                 has not settled by then.
 *   host.waitFor(check, opts)     poll `check` (sync or async, in Node) until it returns a truthy
 *                                 value, which it returns; throws with opts.message on timeout.
 *   host.navigate(path)           load an app page ("/auth") as a new document; host.url() reads it.
 *   host.screenshot(file?)        PNG of the web view through WebDriver (Buffer; saved if file).
 *   host.screenshotScreen(file)   PNG of the whole X screen (window manager and all).
 *   host.windowGeometry(id?)      the main window's (or X window id's) {x, y, width, height}.
 *   host.windowCount()            how many top-level windows named "Nakhlora AI" exist.
 *   host.xdotool(...args)         run xdotool on the host's display (pointer, keyboard).
 *   host.click(selector, text?)   a real left click (xdotool) in the middle of the element; with
 *                                 `text`, of the first match whose text starts with it.
 *   host.pressAt(x, y, opts)      press the left button at screen (x, y) (a point of the web
 *                                 view), wait until the page got the press and the host has
 *                                 handled what the page sent for it, optionally move by
 *                                 opts.moveBy in opts.steps steps, and release.
 *   host.pagePointToScreen(x, y)  page (CSS) coordinates to X screen coordinates.
 *   host.alertText()              the text of the page's open alert/confirm box, null if none.
 *   host.answerAlert(answer)      press OK ("accept") or Cancel ("dismiss") in that box.
 *   host.notifications()          Notify calls the fake notification server recorded.
 *   host.dir                      the private folder (home, XDG folders, downloads, logs).
 *   host.downloads                the download folder the program saves into.
 *   host.env                      the environment the program runs in.
 *   host.log()                    the driver's and the program's standard output and error.
 *   host.runInFrame(sel, fn, ...) run() in the frame that the element matching `sel` shows.
 *   host.appPid(), webProcesses() the program's process id (null once it ended), its web processes.
 *   host.exitStatus(), waitForExit()  how the program ended: its status, 128 + signal if killed.
 *   host.pauseBus(paused)         stop (SIGSTOP) or resume the session bus daemon.
 *   host.close()                  end the session (the program ends through its own shutdown)
 *                                 and every process; idempotent. Returns the sanitizer reports
 *                                 (see sanitizers.ts); the fixture fails a test that left any.
 *
 * Options (`HostOptions`):
 *   program             the program to drive, default build/app-automation or
 *                       $NAKHLORA_APP_AUTOMATION (make test-webdriver: the sanitizer build).
 *   notificationServer  run a fake freedesktop notification server on the private bus that
 *                       records each Notify call (default false: no server on the bus).
 *   env                 extra environment for the program (e.g. XDG variables of a test).
 *   screen              Xvfb screen size, default { width: 1600, height: 1000 }.
 *   setup(dir)          runs before the program starts, with the private folder (write
 *                       .desktop files, mimeapps.list, ...).
 *
 * Paths: the build folder is ../build relative to web/, or $NAKHLORA_BUILD.
 */
import { spawnSync, type ChildProcess } from "node:child_process";
import { existsSync, realpathSync } from "node:fs";
import { chmod, mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { descendants, firstLine, freePort, start, stop, type Env } from "./processes";
import { sanitizerEnv, sanitizerReports } from "./sanitizers";

const here = path.dirname(fileURLToPath(import.meta.url));
export const BUILD_DIR = process.env.NAKHLORA_BUILD ?? path.resolve(here, "../../../../build");
export const APP_AUTOMATION = process.env.NAKHLORA_APP_AUTOMATION ?? path.join(BUILD_DIR, "app-automation");
export const BUNDLE_SERVE = path.join(BUILD_DIR, "bundle-serve");
export const FAKE_NOTIFICATION_SERVER = path.join(BUILD_DIR, "host", "fake-notification-server");
export const WINDOW_TITLE = "Nakhlora AI";

export interface HostOptions {
  program?: string;
  notificationServer?: boolean;
  env?: Record<string, string>;
  screen?: { width: number; height: number };
  setup?: (dir: string) => Promise<void> | void;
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

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export async function waitFor<T>(
  check: () => T | Promise<T>,
  { timeoutMs = 10_000, intervalMs = 100, message = "condition" }: { timeoutMs?: number; intervalMs?: number; message?: string } = {},
): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  let last: unknown;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
      last = value;
    } catch (error) {
      last = error;
    }
    if (Date.now() >= deadline) throw new Error(`timed out waiting for ${message} (last: ${String(last)})`);
    await sleep(intervalMs);
  }
}

// ------------------------------------------------------------------------------------------
// The W3C WebDriver protocol, as far as the tests need it.

class WebDriverError extends Error {}

async function request(url: string, method: "GET" | "POST" | "DELETE", body?: unknown, timeoutMs = 60_000): Promise<unknown> {
  const response = await fetch(url, {
    method,
    headers: body === undefined ? undefined : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  const payload = (await response.json()) as { value: unknown };
  const value = payload.value as { error?: string; message?: string } | null;
  if (!response.ok || (value && typeof value === "object" && "error" in value && value.error)) {
    throw new WebDriverError(`${method} ${url}: ${value?.error}: ${value?.message}`);
  }
  return payload.value;
}

// Runs the source of a Node-side function in the page, with the arguments WebDriver passes;
// a page exception comes back as a value so that its text can be reported.
function runnerScript(source: string): string {
  return `
    const done = arguments[arguments.length - 1];
    const args = Array.prototype.slice.call(arguments, 0, -1);
    try {
      Promise.resolve((${source}).apply(null, args)).then(
        (value) => done({ ok: value === undefined ? null : value }),
        (error) => done({ thrown: String(error && error.stack ? error.stack : error) }));
    } catch (error) {
      done({ thrown: String(error) });
    }`;
}

// ------------------------------------------------------------------------------------------

interface HostParts {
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
  private readonly sessionId: string;
  private readonly program: string;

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
    const result = (await request(this.session("/execute/async"), "POST", {
      script: runnerScript(fn.toString()),
      args,
    })) as { ok?: R; thrown?: string };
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
  // marked first and the wait is for a loaded document without the mark.
  async navigate(pagePath: string): Promise<void> {
    await this.run(() => {
      (window as unknown as { __leaving__?: boolean }).__leaving__ = true;
    });
    await request(this.session("/url"), "POST", { url: `nakhlora://app${pagePath}` });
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
async function removeFolder(dir: string): Promise<void> {
  await rm(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }).catch(() => {});
}

// A bus of our own: nothing can be started on it, so what runs on it is what a test started.
const BUS_CONFIG = `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@DIR@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;

// Xvfb and openbox on a display of their own; sets env.DISPLAY. The number is chosen at random
// and Xvfb takes its lock file, so displays of other test runs on the machine are never shared;
// a number that turns out to be taken is given up for another one.
async function startDisplay(
  screen: { width: number; height: number },
  env: Env,
  logFile: string,
): Promise<{ processes: ChildProcess[] }> {
  let lastError: unknown;
  for (let attempt = 0; attempt < 5; attempt++) {
    const number = 100 + Math.floor(Math.random() * 900);
    const xvfb = start(
      "Xvfb",
      [`:${number}`, "-displayfd", "1", "-screen", "0", `${screen.width}x${screen.height}x24`, "-nolisten", "tcp"],
      process.env,
    );
    xvfb.stderr?.on("data", (chunk: Buffer) => void writeFile(logFile, chunk, { flag: "a" }).catch(() => {}));
    let windowManager: ChildProcess | undefined;
    try {
      // Xvfb writes the number once it accepts connections, and exits if it cannot have it.
      await firstLine(xvfb, "Xvfb");
      env.DISPLAY = `:${number}`;
      windowManager = start("openbox", [], env, logFile);
      await waitFor(
        () =>
          xvfb.exitCode === null &&
          spawnSync("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"], { env: env as NodeJS.ProcessEnv, encoding: "utf8" }).stdout.includes(
            "window id",
          ),
        { message: "openbox" },
      );
      return { processes: [windowManager, xvfb] };
    } catch (error) {
      lastError = error;
      await stop(windowManager);
      await stop(xvfb);
    }
  }
  throw lastError;
}

/** The bundle over loopback HTTP (build/bundle-serve), for checks in an ordinary browser. */
export async function startBundleServe(): Promise<{ url: string; close(): Promise<void> }> {
  const port = await freePort();
  const server = start(BUNDLE_SERVE, ["--port", String(port)], process.env);
  const url = `http://127.0.0.1:${port}`;
  try {
    await waitFor(() => fetch(`${url}/`).then((r) => r.ok), { message: "bundle-serve" });
  } catch (error) {
    await stop(server);
    throw error;
  }
  return { url, close: () => stop(server) };
}

// The driver starts the program through this, so that how it ended can be read.
const WRAPPER = `#!/bin/sh
"$NAKHLORA_PROGRAM" "$@"
echo $? > "$NAKHLORA_EXIT_STATUS"
`;

export async function startHost(options: HostOptions = {}): Promise<Host> {
  const program = options.program ?? APP_AUTOMATION;
  for (const file of [program, options.notificationServer ? FAKE_NOTIFICATION_SERVER : program]) {
    if (!existsSync(file)) throw new Error(`${file} is missing: run \`make host\` first`);
  }
  const dir = await mkdtemp(path.join(tmpdir(), "nakhlora-webdriver-"));
  const processes: ChildProcess[] = [];
  const logFile = path.join(dir, "host.log");
  // Stopped in reverse order of starting: the driver before the bus and the display.
  const started = (child: ChildProcess) => {
    processes.unshift(child);
    return child;
  };
  try {
    const screen = options.screen ?? { width: 1600, height: 1000 };
    for (const sub of ["home", "config", "data", "cache", "runtime", "downloads", "bus"]) {
      await mkdir(path.join(dir, sub), { recursive: true, mode: 0o700 });
    }
    await writeFile(path.join(dir, "config", "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${path.join(dir, "downloads")}"\n`);

    await writeFile(path.join(dir, "bus.conf"), BUS_CONFIG.replace("@DIR@", path.join(dir, "bus")));
    const bus = started(start("dbus-daemon", [`--config-file=${path.join(dir, "bus.conf")}`, "--nofork", "--print-address=1"], process.env));
    const busAddress = await firstLine(bus, "dbus-daemon");

    const env: Env = {
      PATH: process.env.PATH,
      LANG: process.env.LANG ?? "C.UTF-8",
      DBUS_SESSION_BUS_ADDRESS: busAddress,
      HOME: path.join(dir, "home"),
      XDG_CONFIG_HOME: path.join(dir, "config"),
      XDG_DATA_HOME: path.join(dir, "data"),
      XDG_CACHE_HOME: path.join(dir, "cache"),
      XDG_RUNTIME_DIR: path.join(dir, "runtime"),
      // No accessibility bus and no settings daemon: both would be started on demand and outlive the test.
      NO_AT_BRIDGE: "1",
      GSETTINGS_BACKEND: "memory",
      NAKHLORA_PROGRAM: program,
      NAKHLORA_EXIT_STATUS: path.join(dir, "exit-status"),
      ...sanitizerEnv(dir),
      ...options.env,
    };
    const wrapper = path.join(dir, "app");
    await writeFile(wrapper, WRAPPER);
    await chmod(wrapper, 0o755);
    const display = await startDisplay(screen, env, logFile);
    processes.unshift(...display.processes);

    if (options.notificationServer) {
      const server = started(start(FAKE_NOTIFICATION_SERVER, [path.join(dir, "notifications.jsonl")], env));
      await firstLine(server, "the notification server");
    }
    await options.setup?.(dir);

    const port = await freePort();
    const driver = started(start("WebKitWebDriver", [`--port=${port}`], env, logFile));
    const driverUrl = `http://127.0.0.1:${port}`;
    await waitFor(() => request(`${driverUrl}/status`, "GET", undefined, 1000).then(() => true), { message: "WebKitWebDriver" });

    const created = (await request(`${driverUrl}/session`, "POST", {
      capabilities: {
        alwaysMatch: {
          "webkitgtk:browserOptions": { binary: wrapper, args: ["--automation"] },
          // A box the page opens stays open for the test to read and answer.
          unhandledPromptBehavior: "ignore",
        },
      },
    })) as { sessionId: string };
    const host = new Host({ dir, env: env as NodeJS.ProcessEnv, driverUrl, sessionId: created.sessionId, processes, driver, bus, program, logFile });
    try {
      // A fresh start lands on /auth through the pages' router. Tests begin once it has: a
      // navigation of theirs that cut into the router's would be undone by the router's fallback
      // to a full load of /auth.
      await waitFor(() => host.run(() => document.readyState === "complete" && location.pathname === "/auth"), {
        message: "the start page to land on /auth",
      });
    } catch (error) {
      await host.close();
      throw error;
    }
    return host;
  } catch (error) {
    for (const child of processes) await stop(child);
    const log = existsSync(logFile) ? await readFile(logFile, "utf8") : "";
    await removeFolder(dir);
    throw new Error(`${(error as Error).message}\n${log}`);
  }
}
