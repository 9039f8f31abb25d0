// Steps of the real-host checks that need a signed-in workspace.
import { waitFor, type Host } from "./harness";

export const exists = (host: Host, testId: string) =>
  host.run((id: string) => document.querySelector(`[data-testid="${id}"]`) !== null, testId);
export const rowCount = (host: Host) => host.run(() => document.querySelectorAll('[data-testid="sidebar-row"]').length);

/**
 * A real click, then the pointer moves on to the empty main column before a tooltip opens:
 * tooltip windows carry the program's name too, and the harness finds the main window by it.
 * Clicks again until `done`: the first click after the workspace appeared may reach the web
 * view before it has drawn the workspace, and be lost.
 */
export async function clickUntil(host: Host, selector: string, done: () => Promise<boolean>, message: string): Promise<void> {
  await host.waitFor(
    async () => {
      await host.click(selector);
      const away = await host.pagePointToScreen(...(await host.run(() => [innerWidth - 40, innerHeight - 120] as [number, number])));
      host.xdotool("mousemove", String(away.x), String(away.y));
      // The page gets the click a moment after the X server: give it that moment.
      return waitFor(done, { timeoutMs: 1500 }).catch(() => false);
    },
    { message, intervalMs: 0 },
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
