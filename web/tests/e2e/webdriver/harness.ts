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
 *   secretLookup(host, attrs)     the secret the Secret Service keeps under these attributes, or
 *                                 null (secret-tool on the test's bus).
 *   host.close()                  end the session (the program ends through its own shutdown)
 *                                 and every process; idempotent. Returns the sanitizer reports
 *                                 (see sanitizers.ts); the fixture fails a test that left any.
 *
 * Options (`HostOptions`):
 *   program             the program to drive, default build/app-automation or
 *                       $NAKHLORA_APP_AUTOMATION (make test-webdriver: the sanitizer build).
 *   notificationServer  run a fake freedesktop notification server on the private bus that
 *                       records each Notify call (default false: no server on the bus).
 *   secretService       run gnome-keyring's Secret Service on the private bus, its login keyring
 *                       in the test's XDG data folder, unlocked with an empty password (default
 *                       false: no Secret Service answers). Read it with secretLookup().
 *   env                 extra environment for the program (e.g. XDG variables of a test).
 *   screen              Xvfb screen size, default { width: 1600, height: 1000 }.
 *   setup(dir)          runs before the program starts, with the private folder (write
 *                       .desktop files, mimeapps.list, ...).
 *   startPage           wait for the program's start page (default true; false for another
 *                       WebKitGTK browser, such as the benchmarks' MiniBrowser).
 *
 * Paths: the build folder is ../build relative to web/, or $NAKHLORA_BUILD.
 * Files: this one starts everything; ./host.ts is the Host a test drives, ./webdriver.ts the
 * protocol requests, ./processes.ts the child processes, ./sanitizers.ts their reports.
 */
import { spawnSync, type ChildProcess } from "node:child_process";
import { existsSync } from "node:fs";
import { chmod, mkdir, mkdtemp, readFile, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Host, openSession, removeFolder } from "./host";
import { firstLine, freePort, start, stop, type Env } from "./processes";
import { sanitizerEnv } from "./sanitizers";
import { waitFor } from "./wait";
import { request } from "./webdriver";

export { Host, WINDOW_TITLE, type CallResult, type Geometry, type RecordedNotification } from "./host";
export { waitFor } from "./wait";

const here = path.dirname(fileURLToPath(import.meta.url));
export const BUILD_DIR = process.env.NAKHLORA_BUILD ?? path.resolve(here, "../../../../build");
export const APP_AUTOMATION = process.env.NAKHLORA_APP_AUTOMATION ?? path.join(BUILD_DIR, "app-automation");
export const BUNDLE_SERVE = path.join(BUILD_DIR, "bundle-serve");
export const FAKE_NOTIFICATION_SERVER = path.join(BUILD_DIR, "host", "fake-notification-server");
export const FAKE_MODEL_SERVER = path.join(BUILD_DIR, "fake-model-server");

export interface HostOptions {
  program?: string;
  notificationServer?: boolean;
  secretService?: boolean;
  env?: Record<string, string>;
  screen?: { width: number; height: number };
  setup?: (dir: string) => Promise<void> | void;
  startPage?: boolean;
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
    // A key repeats once held for two seconds rather than the usual 0.66: a press and release that
    // xdotool sends 15 ms apart would otherwise type a letter twice whenever a busy machine holds
    // the release back for longer than that.
    const xvfb = start(
      "Xvfb",
      [`:${number}`, "-displayfd", "1", "-screen", "0", `${screen.width}x${screen.height}x24`, "-nolisten", "tcp", "-ardelay", "2000"],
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

const busNameOwned = (env: Env, name: string) =>
  spawnSync(
    "gdbus",
    ["call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", name],
    { env: env as NodeJS.ProcessEnv, encoding: "utf8" },
  ).stdout.includes("true");

// gnome-keyring reads the login password from stdin up to its end: a bare line end is the
// empty password, with which it makes and unlocks the login keyring, the default collection.
async function startSecretService(env: Env, logFile: string, started: (child: ChildProcess) => ChildProcess): Promise<void> {
  const keyring = started(start("gnome-keyring-daemon", ["--foreground", "--components=secrets", "--unlock"], env, logFile, "\n"));
  await waitFor(() => keyring.exitCode === null && busNameOwned(env, "org.freedesktop.secrets"), { message: "gnome-keyring's Secret Service" });
}

/** The secret kept under `attributes` in the host's Secret Service, or null when there is none. */
export function secretLookup(host: Host, attributes: Record<string, string>): string | null {
  const result = spawnSync("secret-tool", ["lookup", ...Object.entries(attributes).flat()], { env: host.env, encoding: "utf8" });
  return result.status === 0 ? result.stdout : null;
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
    if (options.secretService) await startSecretService(env, logFile, started);
    await options.setup?.(dir);

    const port = await freePort();
    const driver = started(start("WebKitWebDriver", [`--port=${port}`], env, logFile));
    const driverUrl = `http://127.0.0.1:${port}`;
    await waitFor(() => request(`${driverUrl}/status`, "GET", undefined, 1000).then(() => true), { message: "WebKitWebDriver" });

    const sessionId = await openSession(driverUrl, wrapper);
    const host = new Host({ dir, env: env as NodeJS.ProcessEnv, driverUrl, sessionId, processes, driver, bus, program, logFile });
    try {
      if (options.startPage ?? true) await host.startPageShown();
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
