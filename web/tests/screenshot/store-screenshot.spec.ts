// The software centres' screenshot, from the release program's pages on a private display: a
// signed-in user has asked a question through the composer and the assistant has answered.
// The picture is taken once it holds still, so entrance motions and the caret are settled.
import { writeFile } from "node:fs/promises";
import path from "node:path";
import { test } from "../e2e/webdriver/fixtures";
import { BUILD_DIR } from "../e2e/webdriver/harness";
import { settledScreenshot, signIn } from "../e2e/webdriver/workspace";

const OUT = process.env.NAKHLORA_SCREENSHOT ?? path.join(BUILD_DIR, "screenshot.png");
const QUESTION = "Plan a three-day trip to AlUla";

test.use({ hostOptions: { program: path.join(BUILD_DIR, "app-automation") } });

test("screenshot", async ({ host }) => {
  await signIn(host);
  await host.run((text: string) => {
    const field = document.querySelector('[data-testid="composer"] textarea') as HTMLTextAreaElement;
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!.call(field, text);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  }, QUESTION);
  await host.run(() =>
    document
      .querySelector('[data-testid="composer"] textarea')!
      .dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true })),
  );
  await host.waitFor(() => host.run(() => document.querySelectorAll('[data-testid="message-bubble"]').length === 2), {
    message: "the question and its answer",
  });
  // No focus ring or blinking caret in the picture.
  await host.run(() => (document.activeElement as HTMLElement | null)?.blur());
  await writeFile(OUT, await settledScreenshot(host, { timeoutMs: 30_000 }));
});
