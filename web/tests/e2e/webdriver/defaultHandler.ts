// A default handler for the schemes and file types below, registered in a test's private XDG
// folders: it writes each address it is given to opened.txt, so a test sees what left the program.
import { existsSync } from "node:fs";
import { chmod, mkdir, readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import type { Host } from "./harness";

const SCHEMES = ["http", "https", "mailto", "tel", "ftp", "file", "javascript", "data", "smb"];
// file: addresses open with the handler of what they point to.
const FILE_TYPES = ["text/plain", "inode/directory"];
const TYPES = [...SCHEMES.map((s) => `x-scheme-handler/${s}`), ...FILE_TYPES];

/** For `hostOptions.setup`: registers the recording handler before the program starts. */
export async function registerTestHandler(dir: string): Promise<void> {
  const opener = path.join(dir, "opener.sh");
  await writeFile(opener, `#!/bin/sh\nprintf '%s\\n' "$1" >> "${path.join(dir, "opened.txt")}"\n`);
  await chmod(opener, 0o755);
  const applications = path.join(dir, "data", "applications");
  await mkdir(applications, { recursive: true });
  await writeFile(
    path.join(applications, "nakhlora-test-opener.desktop"),
    [
      "[Desktop Entry]",
      "Type=Application",
      "Name=Test opener",
      `Exec=${opener} %u`,
      `MimeType=${TYPES.map((type) => `${type};`).join("")}`,
      "NoDisplay=true",
      "",
    ].join("\n"),
  );
  await writeFile(
    path.join(dir, "config", "mimeapps.list"),
    ["[Default Applications]", ...TYPES.map((type) => `${type}=nakhlora-test-opener.desktop`), ""].join("\n"),
  );
}

/** The addresses the handler was given, in order. */
export async function opened(host: Host): Promise<string[]> {
  const file = path.join(host.dir, "opened.txt");
  return existsSync(file) ? (await readFile(file, "utf8")).split("\n").filter(Boolean) : [];
}
