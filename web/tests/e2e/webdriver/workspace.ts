// Steps of the real-host checks that need a signed-in workspace.
import { expect } from "@playwright/test";
import { waitFor, type Host } from "./harness";

export const exists = (host: Host, testId: string) =>
  host.run((id: string) => document.querySelector(`[data-testid="${id}"]`) !== null, testId);
export const rowCount = (host: Host) => host.run(() => document.querySelectorAll('[data-testid="sidebar-row"]').length);
/** How many conversations the workspace holds: a long list draws only its first rows until scrolled. */
export const conversationCount = async (host: Host) => ((await storeRead(host, "conversations")) as unknown[]).length;

/** How many events of a type the page has received, counted from the first call on. */
const eventsSeen = (host: Host, type: "click" | "keydown") =>
  host.run((name: string) => {
    const w = window as unknown as { __harnessEvents?: Record<string, number> };
    w.__harnessEvents ??= {};
    if (w.__harnessEvents[name] === undefined) {
      w.__harnessEvents[name] = 0;
      window.addEventListener(name, () => w.__harnessEvents![name]++, true);
    }
    return w.__harnessEvents[name];
  }, type);

/**
 * Does `act` (a real click or key press) until the page has received an event of `type` from
 * it, at most five times: an act that never reaches the page is made again, one that did is
 * not, however long its effect takes on a loaded machine. On a starved machine an event can
 * take seconds to arrive, so an act is only repeated after a long wait and when its effect has
 * not shown either: a repeat that the first act's late event overtakes would act twice. Then
 * waits for `done`.
 */
async function actUntil(
  host: Host,
  type: "click" | "keydown",
  act: () => Promise<void> | void,
  done: () => Promise<boolean>,
  message: string,
): Promise<void> {
  for (let attempt = 1; ; attempt++) {
    const before = await eventsSeen(host, type);
    await act();
    const received = await waitFor(async () => (await eventsSeen(host, type)) > before || (await done()), {
      timeoutMs: 10_000,
    }).then(
      () => true,
      () => false,
    );
    if (received) break;
    if (attempt === 5) throw new Error(`${message}: five tries never reached the page`);
  }
  await host.waitFor(done, { message });
}

/**
 * A real click (of the first match whose text starts with `text`, when given), then the pointer moves on to the empty main column before a tooltip opens:
 * tooltip windows carry the program's name too, and the harness finds the main window by it.
 */
export function clickUntil(
  host: Host,
  selector: string,
  done: () => Promise<boolean>,
  message: string,
  text?: string,
): Promise<void> {
  return actUntil(
    host,
    "click",
    async () => {
      await host.click(selector, text);
      const away = await host.pagePointToScreen(...(await host.run(() => [innerWidth - 40, innerHeight - 120] as [number, number])));
      host.xdotool("mousemove", String(away.x), String(away.y));
    },
    done,
    message,
  );
}

/** A real key press (xdotool's name for it, "ctrl+n"), made again only if it never reached the page. */
export function pressUntil(host: Host, key: string, done: () => Promise<boolean>, message: string): Promise<void> {
  return actUntil(host, "keydown", () => void host.xdotool("key", key), done, message);
}

/** Sets the value of the field `selector` names at once, as typing it would (the page sees an input event). */
export function fillField(host: Host, selector: string, text: string): Promise<unknown> {
  return host.run(
    (q: string, value: string) => {
      const field = document.querySelector(q) as HTMLInputElement | HTMLTextAreaElement;
      const prototype = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
      Object.getOwnPropertyDescriptor(prototype, "value")!.set!.call(field, value);
      field.dispatchEvent(new Event("input", { bubbles: true }));
    },
    selector,
    text,
  );
}

/** Signs in through the form: the values are set as typing would, the button is clicked. */
export async function signIn(host: Host): Promise<void> {
  await host.waitFor(() => exists(host, "auth-email"), { message: "the sign-in form" });
  await host.run(() => {
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    for (const [id, value] of [
      ["auth-email", "sara@example.com"],
      ["auth-password", "secret"],
    ]) {
      const input = document.querySelector(`[data-testid="${id}"]`) as HTMLInputElement;
      setValue.call(input, value);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    }
  });
  await host.click('[data-testid="auth-submit"]');
  // The workspace is a chunk of its own, loaded after sign-in: slow on a busy machine.
  await host.waitFor(() => exists(host, "sidebar"), { timeoutMs: 30_000, message: "the workspace after signing in" });
}

/**
 * Signs in through the store from the sign-in page, and moves on to the workspace as the form
 * does, in the same document: for tests whose subject is not signing in.
 */
export async function signInThroughStore(host: Host): Promise<void> {
  await host.waitFor(() => exists(host, "auth-form"), { message: "the sign-in form" });
  expect(await storeAct(host, "login", "sara@example.com", "secret"), "the store takes the sign-in").toBe(true);
  await host.run(() => {
    const router = (window as unknown as { next?: { router?: { push(href: string): void } } }).next?.router;
    if (!router) throw new Error("the app router is not on window.next (has Next.js moved it?)");
    router.push("/");
  });
  await host.waitFor(() => exists(host, "sidebar"), { timeoutMs: 30_000, message: "the workspace after signing in" });
}

/**
 * Runs one of the state store's actions in the page and returns its result. The pages carry no
 * test hook, so the store is found the way React's developer tools would: through the component
 * records React keeps on the workspace's elements, where each store subscription lists the
 * store among its hook's dependencies.
 */
export function storeAct(host: Host, action: string, ...args: unknown[]): Promise<unknown> {
  return inStore(host, action, args);
}

/** The store's whole state as JSON (the actions drop out), found as storeAct finds it. */
export async function storeState(host: Host): Promise<string> {
  return (await inStore(host, null, null)) as string;
}

/** A field of the state store, as JSON (dates as their ISO text). */
export function storeRead(host: Host, field: string): Promise<unknown> {
  return inStore(host, field, null);
}

/** Puts the state store's API on `window.__store` for a page script of a benchmark's own. */
export async function exposeStore(host: Host): Promise<void> {
  await inStore(host, null, []);
}

/**
 * Runs the action `name` with `args`, reads the field `name` when `args` is null, gives the
 * whole state as JSON when `name` is null too, or puts the store on `window.__store` when only
 * `name` is null.
 */
function inStore(host: Host, name: string | null, args: unknown[] | null): Promise<unknown> {
  return host.run(
    (member: string | null, values: unknown[] | null) => {
      type Api = { getState(): Record<string, unknown>; setState: unknown };
      type Hook = { memoizedState: unknown; next: Hook | null };
      type Fiber = { memoizedState: unknown; return: Fiber | null };
      const isStore = (value: unknown): value is Api =>
        typeof value === "function" || (typeof value === "object" && value !== null)
          ? typeof (value as Api).getState === "function" && typeof (value as Api).getState().login === "function"
          : false;
      const element = document.querySelector('[data-testid="chat-workspace"], [data-testid="auth-form"]') as unknown as Record<string, Fiber> | null;
      if (!element) throw new Error("neither the workspace nor the sign-in form is shown");
      const key = Object.keys(element).find((k) => k.startsWith("__reactFiber$"))!;
      for (let fiber: Fiber | null = element[key]; fiber; fiber = fiber.return) {
        let hook = fiber.memoizedState as Hook | null;
        for (; hook && typeof hook === "object" && "next" in hook; hook = hook.next) {
          const state = hook.memoizedState;
          // A memoised callback: [callback, [store, selector]].
          if (Array.isArray(state) && Array.isArray(state[1]) && isStore(state[1][0])) {
            if (member === null && values !== null) return void ((window as unknown as { __store: Api }).__store = state[1][0]);
            if (member === null) return JSON.stringify(state[1][0].getState());
            const field = state[1][0].getState()[member];
            const result = values === null ? field : (field as (...a: unknown[]) => unknown)(...values);
            return result === undefined ? null : result;
          }
        }
      }
      throw new Error("no store subscription above the workspace");
    },
    name,
    args,
  );
}

/**
 * Waits until the page's finite animations have finished: a message row rises 12 px into place
 * as it enters, and a click aimed at its place while it moves lands beside it.
 */
export async function motionsDone(host: Host): Promise<void> {
  await host.waitFor(
    () =>
      host.run(() =>
        document
          .getAnimations()
          .every((a) => a.playState !== "running" || a.effect?.getComputedTiming().endTime === Infinity),
      ),
    { message: "the page's motions to end" },
  );
}

/**
 * The web view's picture once it holds still: entrance motions are over, the last change is
 * painted. A focused field's caret blinks on regardless, so it is hidden while the picture is taken.
 */
export async function settledScreenshot(host: Host, { timeoutMs = 10_000 } = {}): Promise<Buffer> {
  await host.run(() => {
    const style = document.createElement("style");
    style.id = "harness-no-caret";
    style.textContent = "* { caret-color: transparent !important; }";
    document.head.append(style);
  });
  try {
    let previous = await host.screenshot();
    await host.waitFor(
      async () => {
        const next = await host.screenshot();
        const same = next.equals(previous);
        previous = next;
        return same;
      },
      { intervalMs: 200, timeoutMs, message: "a settled picture" },
    );
    return previous;
  } finally {
    await host.run(() => document.getElementById("harness-no-caret")?.remove());
  }
}
