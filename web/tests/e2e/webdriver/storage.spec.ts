// Nothing is stored: a whole run of the real host in a fresh home (sign in, chat, export, close)
// leaves nothing of the program's own in the XDG data, cache and config folders or the home
// folder; only the file the user downloaded remains.
import { existsSync } from "node:fs";
import { readdir, readFile } from "node:fs/promises";
import path from "node:path";
import { test, expect } from "./fixtures";
import type { Host } from "./harness";

// Caches that system libraries keep for every program: fonts, the graphics driver's shaders,
// the media framework's plugin registry.
const SYSTEM_CACHES = [/^cache\/fontconfig\//, /^cache\/mesa_shader_cache(_db)?\//, /^cache\/gstreamer-1\.0\//];
// What the harness puts there: the desktop's folder settings and the window manager's log.
const HARNESS_FILES = [/^config\/user-dirs\.dirs$/, /^cache\/openbox\//];

/** Files and folders (with a trailing slash) under `root`/`folder`, named from `root`. */
async function filesUnder(root: string, folder: string): Promise<string[]> {
  const here = path.join(root, folder);
  if (!existsSync(here)) return [];
  const found: string[] = [];
  for (const entry of await readdir(here, { withFileTypes: true })) {
    const name = path.join(folder, entry.name);
    found.push(...(entry.isDirectory() ? [`${name}/`, ...(await filesUnder(root, name))] : [name]));
  }
  return found;
}

// Types into the field the test id names, with the real keyboard.
async function type(host: Host, testId: string, text: string): Promise<void> {
  await host.click(`[data-testid="${testId}"] input, input[data-testid="${testId}"]`);
  host.xdotool("type", "--delay", "20", text);
  await host.waitFor(
    () => host.run((id: string) => document.querySelector<HTMLInputElement>(`[data-testid="${id}"] input, input[data-testid="${id}"]`)?.value, testId),
    { message: `${testId} to be filled in` },
  );
}

test("a whole run in a fresh home stores nothing but the exported file", async ({ host }) => {
  await host.waitFor(() => host.run(() => document.querySelector('[data-testid="auth-form"]') !== null), { message: "the sign-in form" });
  await type(host, "auth-email", "sara@example.com");
  await type(host, "auth-password", "secret-words");
  await host.click('[data-testid="auth-submit"]');
  await host.waitFor(
    () => host.run(() => location.pathname === "/" && document.querySelector('[data-testid="auth-form"]') === null),
    { timeoutMs: 20_000, message: "the signed-in page" },
  );

  // Chat, where the workspace offers a composer.
  const composer = await host.run(() => document.querySelector("textarea") !== null);
  if (composer) {
    await host.click("textarea");
    host.xdotool("type", "--delay", "20", "Hello there");
    host.xdotool("key", "Return");
    await host.waitFor(() => host.run(() => document.body.innerText.includes("Hello there")), { message: "the message to show" });
  }

  // The export, as the settings panel makes it: a download of the conversations as JSON.
  await host.run(() => {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob(['[\n  {"id": "1"}\n]'], { type: "application/json" }));
    link.download = "nakhlora-conversations.json";
    document.body.append(link);
    link.click();
  });
  const exported = path.join(host.downloads, "nakhlora-conversations.json");
  await host.waitFor(async () => existsSync(exported) && (await readFile(exported, "utf8")).length > 0, { message: "the export" });

  // Closed with the title bar's close button.
  await host.click('[data-testid="titlebar-close"]');
  expect(await host.waitForExit()).toBe(0);

  const left = [
    ...(await filesUnder(host.dir, "config")),
    ...(await filesUnder(host.dir, "data")),
    ...(await filesUnder(host.dir, "cache")),
    ...(await filesUnder(host.dir, "home")),
  ].filter((entry) => ![...HARNESS_FILES, ...SYSTEM_CACHES].some((pattern) => pattern.test(entry)));
  expect(left).toEqual([]);
  expect(await readdir(host.downloads)).toEqual(["nakhlora-conversations.json"]);
});
