// Nothing is stored: a whole run of the real host in a fresh home (sign in, chat, export, close)
// leaves nothing of the program's own in the XDG data, cache and config folders or the home
// folder; only the file the user downloaded remains.
import { existsSync } from "node:fs";
import { readdir, readFile } from "node:fs/promises";
import path from "node:path";
import { test, expect } from "./fixtures";
import { clickUntil, exists, pressUntil, rowCount, signIn } from "./workspace";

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

test("a whole run in a fresh home stores nothing but the exported file", async ({ host }) => {
  await signIn(host);
  // Chat: a conversation, with a message where the workspace has a composer.
  await pressUntil(host, "ctrl+n", async () => (await rowCount(host)) === 1, "a conversation");
  if (await host.run(() => document.querySelector("textarea") !== null)) {
    await clickUntil(host, "textarea", () => host.run(() => document.activeElement?.tagName === "TEXTAREA"), "the focus in the composer");
    host.xdotool("type", "--delay", "20", "Hello there");
    host.xdotool("key", "Return");
    await host.waitFor(() => host.run(() => document.body.innerText.includes("Hello there")), { message: "the message" });
  }

  // The export, from the settings panel's data tab.
  await pressUntil(host, "ctrl+comma", () => exists(host, "settings-panel"), "the settings panel");
  const exportButton = () =>
    host.run(() => Array.from(document.querySelectorAll("button")).some((b) => b.textContent?.startsWith("Export Data (")));
  await clickUntil(host, '[role="tab"]:nth-child(6)', exportButton, "the data tab");
  await host.click("button", "Export Data (");
  const exported = path.join(host.downloads, "nakhlora-conversations.json");
  await host.waitFor(
    async () => {
      try {
        return existsSync(exported) && Array.isArray(JSON.parse(await readFile(exported, "utf8")));
      } catch {
        return false; // still being written
      }
    },
    { timeoutMs: 30_000, message: "the export" },
  );
  host.xdotool("key", "Escape");
  await host.waitFor(async () => !(await exists(host, "settings-panel")), { message: "the panel to close" });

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
