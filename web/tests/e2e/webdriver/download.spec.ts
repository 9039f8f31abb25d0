// The download page in the real host: "Download for Windows", pressed with the real pointer,
// saves the installer the bundle carries into the desktop's download folder.
import { existsSync } from "node:fs";
import { readdir, readFile, rm, writeFile } from "node:fs/promises";
import path from "node:path";
import { carriedInstaller, INSTALLER_NAME } from "../support/installer";
import { test, expect } from "./fixtures";
import type { Host } from "./harness";

const LINK = 'a[download][href="/Nakhlora AI_1.0.0_x64-setup.exe"]';

// The same document, still on the download page, showing the same text.
const pageState = (host: Host) =>
  host.run(() => ({
    marker: (window as unknown as { marker?: string }).marker ?? null,
    path: location.pathname,
    text: document.querySelector("main")?.textContent ?? "",
  }));

/** Waits until the link has risen into place, so that a press lands on it. */
const linkSettled = (host: Host) =>
  host.waitFor(
    () =>
      host.run((query: string) => {
        const block = document.querySelector(query)?.parentElement;
        return block != null && getComputedStyle(block).opacity === "1" && getComputedStyle(block).transform === "none";
      }, LINK),
    { message: "the download block to settle" },
  );

test("pressing Download for Windows saves the carried installer, and a second press a second copy", async ({ host }) => {
  const expected = await carriedInstaller();
  await host.navigate("/download");
  await linkSettled(host);
  await host.run(() => void ((window as unknown as { marker: string }).marker = "same document"));
  const before = await pageState(host);
  expect(before.path).toBe("/download");

  const saved = (name: string) => path.join(host.downloads, name);
  const complete = async (name: string) =>
    existsSync(saved(name)) && (await readFile(saved(name))).length === expected.length;
  const second = "Nakhlora AI_1.0.0_x64-setup (1).exe";

  await host.click(LINK);
  await host.waitFor(() => complete(INSTALLER_NAME), { timeoutMs: 30_000, message: "the installer download" });
  await host.click(LINK);
  await host.waitFor(() => complete(second), { timeoutMs: 30_000, message: "the second download" });

  expect((await readdir(host.downloads)).sort()).toEqual([second, INSTALLER_NAME]);
  for (const name of [INSTALLER_NAME, second]) expect((await readFile(saved(name))).equals(expected), name).toBe(true);
  expect(await pageState(host)).toEqual(before);
});

test.describe("with a notification server on the session bus", () => {
  test.use({ hostOptions: { notificationServer: true } });

  test("a desktop notification names the saved installer and its folder, or says why it was not saved", async ({ host }) => {
    await host.navigate("/download");
    await linkSettled(host);
    await host.click(LINK);
    await host.waitFor(async () => (await host.notifications()).length === 1, { timeoutMs: 30_000, message: "the saved notice" });
    expect(await host.notifications()).toEqual([
      expect.objectContaining({ summary: "Download saved", body: `${INSTALLER_NAME} — ${host.downloads}` }),
    ]);

    // A folder that cannot be made: a plain file stands where it should be.
    await rm(host.downloads, { recursive: true, force: true });
    await writeFile(host.downloads, "");
    await host.click(LINK);
    await host.waitFor(async () => (await host.notifications()).length === 2, { timeoutMs: 30_000, message: "the failure notice" });
    const failure = (await host.notifications())[1];
    expect(failure.summary).toBe("Download failed");
    expect(failure.body).toContain(`${INSTALLER_NAME}: cannot create the folder ${host.downloads}`);
  });
});
