// The download page in the real host: "Download for Windows", pressed with the real pointer,
// saves the installer the bundle carries into the desktop's download folder.
import { existsSync } from "node:fs";
import { readdir, readFile } from "node:fs/promises";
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

test("pressing Download for Windows saves the carried installer, and a second press a second copy", async ({ host }) => {
  const expected = await carriedInstaller();
  await host.navigate("/download");
  // Once the link has risen into place, so that the press lands on it.
  await host.waitFor(
    () =>
      host.run((query: string) => {
        const block = document.querySelector(query)?.parentElement;
        return block != null && getComputedStyle(block).opacity === "1" && getComputedStyle(block).transform === "none";
      }, LINK),
    { message: "the download block to settle" },
  );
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
