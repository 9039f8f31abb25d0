import { test as base, expect, type Page } from "@playwright/test";
import type { AppActions, AppData } from "../../store";
import { HOST_CALLS, HOST_MODEL_SERVER, HOST_RELEASE, installFakeHost, type FakeHostOptions, type FakeModelServer } from "./support/fakeHost";
import { captureAppStore, STORE_GLOBAL } from "./support/storeHook";

type Language = AppData["language"];

/** Reads and drives the page's state store through its own actions. */
export class AppStore {
  constructor(private readonly page: Page) {}

  private async ready(): Promise<void> {
    await this.page
      .waitForFunction((name) => name in window, STORE_GLOBAL, { timeout: 5_000 })
      .catch(() => {
        throw new Error("the page's store module was not seen loading (has the chunk format changed?)");
      });
  }

  /** Runs an action; resolves to what it returns (an identifier, say). */
  async act<A extends keyof AppActions>(action: A, ...args: Parameters<AppActions[A]>): Promise<ReturnType<AppActions[A]>> {
    await this.ready();
    return this.page.evaluate(
      ([name, act, values]) => {
        const store = (window as unknown as Record<string, { getState(): Record<string, (...a: unknown[]) => unknown> }>)[name];
        return store.getState()[act](...values);
      },
      [STORE_GLOBAL, action, args] as const,
    ) as Promise<ReturnType<AppActions[A]>>;
  }

  async read<F extends keyof AppData>(field: F): Promise<AppData[F]> {
    await this.ready();
    return this.page.evaluate(
      ([name, key]) =>
        (window as unknown as Record<string, { getState(): Record<string, unknown> }>)[name].getState()[key],
      [STORE_GLOBAL, field] as const,
    ) as Promise<AppData[F]>;
  }

  /** The whole state as JSON (the actions drop out). */
  async serialized(): Promise<string> {
    await this.ready();
    return this.page.evaluate(
      (name) => JSON.stringify((window as unknown as Record<string, { getState(): unknown }>)[name].getState()),
      STORE_GLOBAL,
    );
  }

  setLanguage(language: Language): Promise<void> {
    return this.act("setLanguage", language);
  }
}

/** The host's side of the page: what the page asked the host to do, and the answers it gets. */
export class HostCalls {
  constructor(private readonly page: Page) {}

  async install(options: FakeHostOptions = {}): Promise<void> {
    await this.page.addInitScript(installFakeHost, {
      ...options,
      callsName: HOST_CALLS,
      releaseName: HOST_RELEASE,
      serverName: HOST_MODEL_SERVER,
    });
  }

  /** Changes how the model server behind the fake host answers from now on. */
  async setModelServer(changes: FakeModelServer): Promise<void> {
    await this.page.evaluate(([name, values]) => Object.assign((window as unknown as Record<string, object>)[name], values), [
      HOST_MODEL_SERVER,
      changes,
    ] as const);
  }

  /** Lets the oldest held answer to `command` reach the page (see FakeHostOptions.hold). */
  async release(command: string): Promise<void> {
    await this.page.evaluate(
      ([name, held]) => (window as unknown as Record<string, (command: string) => void>)[name](held),
      [HOST_RELEASE, command] as const,
    );
  }

  /** The commands asked for, in order; those whose names start with `prefix` ("window.", say). */
  async commands(prefix = ""): Promise<string[]> {
    return (await this.all(prefix)).map((c) => c.command);
  }

  async all(prefix = ""): Promise<{ command: string; args: unknown }[]> {
    const calls = await this.page.evaluate(
      (name) => (window as unknown as Record<string, { command: string; args: unknown }[]>)[name] ?? [],
      HOST_CALLS,
    );
    return calls.filter((c) => c.command.startsWith(prefix));
  }

  /** Maximises or restores the window "by other means" (not through the page). */
  async setMaximized(value: boolean): Promise<void> {
    await this.page.evaluate((v) => {
      (window as unknown as { __HOST_BRIDGE__: { setMaximized(v: boolean): void } }).__HOST_BRIDGE__.setMaximized(v);
    }, value);
  }
}

const CSP_REPORT = "[csp-violation]";

export const test = base.extend<{ store: AppStore; host: HostCalls }>({
  // Every test fails on a content-security-policy violation, an uncaught page
  // error or any other error the page logs.
  page: async ({ page }, use) => {
    const problems: string[] = [];
    const watch = (watched: Page) => {
      watched.on("pageerror", (error) => problems.push(`uncaught: ${error.message}`));
      watched.on("console", (message) => {
        if (message.type() === "error" || message.text().startsWith(CSP_REPORT)) problems.push(message.text());
      });
    };
    // On the context, so that windows the page opens are covered too.
    const context = page.context();
    watch(page);
    context.on("page", watch);
    await context.addInitScript((tag) => {
      window.addEventListener(
        "securitypolicyviolation",
        (e) => console.error(`${tag} ${e.violatedDirective} blocked ${e.blockedURI || "inline"}`),
        true,
      );
    }, CSP_REPORT);
    await context.addInitScript(captureAppStore, STORE_GLOBAL);
    // No network here: the web-font service answers with an empty style sheet.
    await context.route(/^https:\/\/fonts\.(googleapis|gstatic)\.com\//, (route) =>
      route.fulfill({ status: 200, contentType: "text/css", body: "" }),
    );
    await use(page);
    expect(problems, "CSP violations, uncaught errors and logged errors").toEqual([]);
  },
  store: async ({ page }, use) => use(new AppStore(page)),
  host: async ({ page }, use) => use(new HostCalls(page)),
});

export { expect };
