// The settings panel's data tab in the real host: the export file lands in the desktop's
// download folder with the page's exact bytes (a second export beside the first), and
// clearing asks through a real modal box that is answered with Cancel, then with OK.
import { existsSync } from "node:fs";
import { readdir, readFile } from "node:fs/promises";
import path from "node:path";
import { serializeConversations } from "../../../lib/export";
import type { Conversation } from "../../../store";
import { test, expect } from "./fixtures";
import type { Host } from "./harness";
import { clickUntil, exists, pressUntil, rowCount, signIn } from "./workspace";

const EXPORT_NAME = "nakhlora-conversations.json";
const SECOND_EXPORT = "nakhlora-conversations (1).json";
const CONFIRMATION = "Are you sure? This will delete all conversations.";

const exportLabel = (host: Host) =>
  host.run(() => Array.from(document.querySelectorAll("button")).find((b) => b.textContent?.startsWith("Export Data ("))?.textContent ?? null);

/** The bytes of a saved export once the download has finished, or null before. */
async function savedFile(host: Host, name: string): Promise<Buffer | null> {
  const file = path.join(host.downloads, name);
  if (!existsSync(file)) return null;
  const bytes = await readFile(file);
  try {
    JSON.parse(bytes.toString("utf8"));
    return bytes;
  } catch {
    return null;
  }
}

/** Parses an export and writes it again: equal bytes mean the file has exactly the page's layout. */
function reserialize(text: string): string {
  const parsed = JSON.parse(text, (key, value) =>
    ["createdAt", "updatedAt", "timestamp"].includes(key) ? new Date(value as string) : value,
  ) as Conversation[];
  return serializeConversations(parsed);
}

test("export saves the exact file twice under free names; clearing asks in a modal box, Cancel keeps, OK clears", async ({ host }) => {
  const started = Date.now();
  await signIn(host);
  for (let made = 1; made <= 2; made++) {
    await pressUntil(host, "ctrl+n", async () => (await rowCount(host)) === made, `conversation ${made}`);
  }
  await pressUntil(
    host,
    "ctrl+comma",
    () =>
      host.run(() => {
        const panel = document.querySelector('[data-testid="settings-panel"]');
        return panel !== null && getComputedStyle(panel).opacity === "1";
      }),
    "the settings panel",
  );
  // A name typed and left by closing the panel with Escape is stored: WebKit sends no blur
  // for a field that goes away with the focus in it.
  const nameFocused = () => host.run(() => document.activeElement?.matches('[role="tabpanel"] input') ?? false);
  await clickUntil(host, '[role="tabpanel"] input', nameFocused, "the focus in the name field");
  host.xdotool("key", "End");
  host.xdotool("type", "Layla");
  host.xdotool("key", "Escape");
  await host.waitFor(async () => !(await exists(host, "settings-panel")), { message: "the panel to close" });
  expect(await host.run(() => document.querySelector('[data-testid="sidebar-user-name"]')?.textContent)).toBe("saraLayla");
  await pressUntil(host, "ctrl+comma", () => exists(host, "settings-panel"), "the panel to reopen");

  await clickUntil(host, '[role="tab"]:nth-child(6)', async () => (await exportLabel(host)) === "Export Data (2 conversations)", "the data tab");

  await host.click("button", "Export Data (");
  const first = (await host.waitFor(() => savedFile(host, EXPORT_NAME), { timeoutMs: 30_000, message: "the first export" }))!;
  const text = first.toString("utf8");
  expect(reserialize(text)).toBe(text);
  const conversations = JSON.parse(text) as { title: string; messages: unknown[]; createdAt: string }[];
  expect(conversations.map((c) => [c.title, c.messages])).toEqual([
    ["New Chat", []],
    ["New Chat", []],
  ]);
  for (const c of conversations) expect(Date.parse(c.createdAt)).toBeGreaterThanOrEqual(started);

  // Cancel: nothing changes.
  await host.click("button", "Clear All Conversations");
  expect(await host.waitFor(() => host.alertText(), { message: "the confirmation box" })).toBe(CONFIRMATION);
  await host.answerAlert("dismiss");
  expect(await host.alertText()).toBeNull();
  expect(await exportLabel(host)).toBe("Export Data (2 conversations)");
  expect(await exists(host, "toast")).toBe(false);

  // OK: every conversation goes, with one toast, and the panel stays.
  await host.click("button", "Clear All Conversations");
  expect(await host.waitFor(() => host.alertText(), { message: "the second confirmation box" })).toBe(CONFIRMATION);
  await host.answerAlert("accept");
  await host.waitFor(async () => (await exportLabel(host)) === "Export Data (0 conversations)", { message: "the clearing" });
  expect(await rowCount(host)).toBe(0);
  expect(await host.run(() => Array.from(document.querySelectorAll('[data-testid="toast"]')).map((t) => t.textContent))).toEqual([
    expect.stringContaining("All conversations cleared"),
  ]);

  await host.click("button", "Export Data (");
  const second = (await host.waitFor(() => savedFile(host, SECOND_EXPORT), { timeoutMs: 30_000, message: "the second export" }))!;
  expect(second.toString("binary")).toBe("[]");
  expect((await readdir(host.downloads)).sort()).toEqual([SECOND_EXPORT, EXPORT_NAME]);
  expect((await readFile(path.join(host.downloads, EXPORT_NAME))).equals(first)).toBe(true);
});
