// The conversation in the real host: messages typed on the real keyboard in English and Arabic,
// copy onto the desktop's clipboard, the attach button's file chooser, and links in a reply.
import { spawnSync } from "node:child_process";
import { writeFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { FIRST_SHOWN, MORE_SHOWN } from "../../../hooks/useMessageWindow";
import { opened, registerTestHandler } from "./defaultHandler";
import { test, expect } from "./fixtures";
import { BUILD_DIR, waitFor, type Host } from "./harness";
import { start, stop } from "./processes";
import { clickUntil, exists, motionsDone, settledScreenshot, signIn, storeAct } from "./workspace";

const texts = (host: Host) =>
  host.run(() => Array.from(document.querySelectorAll('[data-testid="message-bubble"]'), (b) => b.textContent));
const focused = (host: Host, selector: string) => host.run((query: string) => document.activeElement?.matches(query) ?? false, selector);
const PAINT_WAIT = fileURLToPath(new URL("../../../../scripts/paint-wait", import.meta.url));
const FIELD = '[data-testid="composer"] textarea';

/** The text on the display's clipboard, read by another X client. */
function desktopClipboard(host: Host): string {
  const result = spawnSync("xclip", ["-selection", "clipboard", "-out", "-target", "UTF8_STRING"], {
    env: host.env,
    encoding: "utf8",
    timeout: 10_000,
  });
  if (result.status !== 0) throw new Error(`reading the clipboard failed: ${result.stderr}`);
  return result.stdout;
}

const centre = (host: Host, selector: string) =>
  host.run((query: string) => {
    const r = document.querySelector(query)!.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  }, selector);

/** The top-level windows the window manager manages. */
function managedWindows(host: Host): number {
  const line = spawnSync("xprop", ["-root", "_NET_CLIENT_LIST"], { env: host.env, encoding: "utf8" }).stdout;
  return (line.match(/0x[0-9a-f]+/g) ?? []).length;
}

async function shoot(host: Host, testInfo: { outputPath(name: string): string; attach(name: string, o: object): Promise<void> }, name: string) {
  const file = testInfo.outputPath(`${name}.png`);
  await writeFile(file, await settledScreenshot(host));
  await testInfo.attach(name, { path: file, contentType: "image/png" });
}

test("a message typed in English and one in Arabic are sent with Enter and answered", async ({ host }, testInfo) => {
  await signIn(host);
  await clickUntil(host, FIELD, () => focused(host, FIELD), "the focus in the composer");
  host.xdotool("type", "--delay", "20", "Hello from the desktop");
  host.xdotool("key", "Return");
  await host.waitFor(async () => (await texts(host)).length === 2, { message: "the message and its reply" });
  expect(await texts(host)).toEqual(["Hello from the desktop", "This feature will connect to an AI backend. Stay tuned!"]);
  await shoot(host, testInfo, "english");

  await storeAct(host, "setLanguage", "ar");
  await host.waitFor(() => host.run(() => document.documentElement.dir === "rtl"), { message: "the Arabic layout" });
  // Typed as on an Arabic keyboard: the display's layout holds the letters.
  const layout = spawnSync("setxkbmap", ["-layout", "ara"], { env: host.env, encoding: "utf8" });
  expect(layout.status, layout.stderr).toBe(0);
  host.xdotool("type", "--delay", "20", "مرحبا بالعالم");
  host.xdotool("key", "Return");
  await host.waitFor(async () => (await texts(host)).length === 4, { message: "the Arabic message and its reply" });
  expect((await texts(host)).slice(2)).toEqual(["مرحبا بالعالم", "This feature will connect to an AI backend. Stay tuned!"]);
  expect(await host.run(() => (document.querySelector('[data-testid="composer"] textarea') as HTMLTextAreaElement).value)).toBe("");
  await shoot(host, testInfo, "arabic");
});

test("copy puts the message on the desktop's clipboard", async ({ host }) => {
  await signIn(host);
  const id = await storeAct(host, "createConversation");
  const markdown = "**Bold** and `code`, عربي too";
  await storeAct(host, "addMessage", id, "user", "question");
  await storeAct(host, "addMessage", id, "assistant", markdown);
  const copy = '[data-testid="message-row"]:nth-child(2) [title="Copy"]';
  await host.waitFor(() => host.run((q: string) => document.querySelector(q) !== null, copy), { message: "the reply" });
  await motionsDone(host);
  const ticked = () => host.run(() => document.querySelector('[data-testid="message-row"] svg.lucide-check') !== null);
  await clickUntil(host, copy, ticked, "the copy tick");
  expect(desktopClipboard(host)).toBe(markdown);
});

test("the attach button opens the desktop's file chooser, which closes without a file", async ({ host }, testInfo) => {
  test.slow();
  // Under WebDriver, WebKit answers every file chooser itself by cancelling it, so the chooser is
  // looked at in the released program, driven by the pointer and the keyboard alone, at the
  // places where the automated window shows the same pages.
  await host.waitFor(() => exists(host, "auth-google"), { message: "the sign-in form" });
  const google = await centre(host, '[data-testid="auth-google"]');
  await signIn(host);
  const attach = await centre(host, '[title="Attach file"]');
  // One instance runs at a time: the automated one ends before the released one starts.
  await host.click('[data-testid="titlebar-close"]');
  await host.waitFor(() => host.appPid() === null, { message: "the automated program to end" });

  const app = start(path.join(BUILD_DIR, "app"), [], host.env);
  try {
    // The project's own wait for a window's page to paint and settle, by looking at it.
    const shot = testInfo.outputPath("released.png");
    const waited = spawnSync(
      "bash",
      ["-c", `source ${PAINT_WAIT} && w=$(wait_app_window ${app.pid}) && wait_page_content $w ${shot} && wait_settled $w ${shot} 5 && echo $w`],
      { env: host.env, encoding: "utf8", timeout: 60_000 },
    );
    const window = waited.stdout.trim();
    expect(window, "the released program's window with its page").toMatch(/^\d+$/);
    const at = async ([x, y]: number[]) => {
      const frame = await host.windowGeometry(window);
      host.xdotool("mousemove", String(frame.x + Math.round(x)), String(frame.y + Math.round(y)), "click", "1");
    };
    const before = managedWindows(host);
    const signInAndAttach = async (attempt: number) => {
      // One click signs in, with the simulated Google account: keys typed into the form may reach
      // a loaded page before the click that focuses their field, and land in the wrong one.
      host.xdotool("windowactivate", "--sync", window);
      await at(google);
      // The workspace follows the sign-on's short wait; until then a click where the attach
      // button will be lands on the empty background beside the sign-in form.
      return host
        .waitFor(
          async () => {
            await at(attach);
            return waitFor(() => managedWindows(host) === before + 1, { timeoutMs: 3000 }).catch(() => false);
          },
          { timeoutMs: 20_000, intervalMs: 0, message: "the file chooser" },
        )
        .catch(async () => {
          // What stood in the way (a sign-in that did not take, say) for the test's record.
          await host.screenshotScreen(testInfo.outputPath(`attempt-${attempt}.png`));
          return false;
        });
    };
    let shown = false;
    for (let attempt = 1; attempt <= 3 && !shown; attempt++) shown = await signInAndAttach(attempt);
    expect(shown, "the file chooser of the released program").toBe(true);
    await host.screenshotScreen(testInfo.outputPath("file-chooser.png"));
    host.xdotool("key", "Escape");
    await host.waitFor(() => managedWindows(host) === before, { message: "the file chooser to close" });
  } finally {
    await stop(app);
  }
});

test.describe("links in a reply", () => {
  test.use({ hostOptions: { setup: registerTestHandler } });

  test("a web link opens in the default handler and the page stays; an emptied address opens nothing", async ({ host }) => {
    await signIn(host);
    const id = await storeAct(host, "createConversation");
    await storeAct(host, "addMessage", id, "user", "links?");
    await storeAct(host, "addMessage", id, "assistant", "[site](https://example.com/from-reply)\n\n[run](javascript:alert(1))\n\n[mail](mailto:team@example.com)");
    await host.waitFor(() => host.run(() => document.querySelectorAll('[data-testid="message-row"] a').length === 3), { message: "the links" });
    await motionsDone(host);
    await host.run(() => ((window as unknown as { marker: string }).marker = "same document"));
    const state = () => host.run(() => ({ marker: (window as unknown as { marker?: string }).marker ?? null, path: location.pathname }));
    const before = await state();

    await host.click('[data-testid="message-row"] a[href^="https:"]');
    await host.waitFor(async () => (await opened(host)).length === 1, { message: "the web link to open" });
    // The emptied address first, then a link that does open: had the first one done anything,
    // it would be in the record before the second.
    await host.click('[data-testid="message-row"] a[href=""]');
    await host.click('[data-testid="message-row"] a[href^="mailto:"]');
    await host.waitFor(async () => (await opened(host)).length === 2, { message: "the mail link to open" });
    expect(await opened(host)).toEqual(["https://example.com/from-reply", "mailto:team@example.com"]);
    expect(await state()).toEqual(before);
    expect(await host.windowCount()).toBe(1);
  });
});

test("a long conversation draws earlier messages as the reader scrolls up, and the view stays in place", async ({ host }) => {
  await signIn(host);
  const long = await storeAct(host, "createConversation");
  const count = FIRST_SHOWN + MORE_SHOWN + 5;
  for (let i = 0; i < count; i++) await storeAct(host, "addMessage", long, i % 2 ? "assistant" : "user", `Message ${i}`);
  // Opened from another conversation, as the reader would.
  const other = await storeAct(host, "createConversation");
  await storeAct(host, "addMessage", other, "user", "elsewhere");
  await storeAct(host, "setActiveConversation", long);
  const drawn = () => host.run(() => document.querySelectorAll('[data-testid="message-row"]').length);
  await host.waitFor(async () => (await drawn()) === FIRST_SHOWN, { message: "the newest messages" });
  await motionsDone(host);
  // The smooth scroll to the newest message is over: a scroll up is then the reader's alone.
  await host.waitFor(
    () =>
      host.run(() => {
        const area = document.querySelector('[data-testid="scroll-area"]')!;
        return area.scrollHeight - area.scrollTop - area.clientHeight < 1;
      }),
    { message: "the view at the newest message" },
  );

  // WebKit keeps no anchor of its own: the list puts the view back itself.
  const before = await host.run(() => {
    const area = document.querySelector('[data-testid="scroll-area"]')!;
    area.scrollTop = 200;
    return area.querySelector('[data-testid="message-row"]')!.getBoundingClientRect().top;
  });
  await host.waitFor(async () => (await drawn()) === FIRST_SHOWN + MORE_SHOWN, { message: "earlier messages" });
  const after = await host.run(
    (text: string) =>
      Array.from(document.querySelectorAll('[data-testid="message-row"]'))
        .find((row) => row.textContent?.startsWith(text))!
        .getBoundingClientRect().top,
    `Message ${count - FIRST_SHOWN}`,
  );
  expect(Math.abs(after - before)).toBeLessThan(1);
});
