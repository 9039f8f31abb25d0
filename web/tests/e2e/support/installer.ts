// The Windows installer the build put into the bundle (build/installer/dev-setup.exe in
// development, a release's own with `make INSTALLER=...`): the bytes a download must hold.
import { readFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";

const BUILD_DIR = process.env.NAKHLORA_BUILD ?? path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../../../build");

export const INSTALLER_NAME = "Nakhlora AI_1.0.0_x64-setup.exe";
/** The address the download page links to, as the browser requests it. */
export const INSTALLER_URL = "/Nakhlora%20AI_1.0.0_x64-setup.exe";

/** The installer file the host build was configured with (read from its CMake cache). */
export async function carriedInstaller(): Promise<Buffer> {
  const cache = await readFile(path.join(BUILD_DIR, "host", "CMakeCache.txt"), "utf8");
  const file = /^NAKHLORA_INSTALLER:FILEPATH=(.+)$/m.exec(cache)?.[1]?.trim();
  if (!file) throw new Error("the host build carries no installer: run `make host`");
  return readFile(file);
}
