// Links, windows, navigation and downloads in the real host: what leaves the program goes to
// the desktop's default handler (a test handler registered in the private XDG folders), and
// the page stays where it is.
import { createHash } from "node:crypto";
import { existsSync } from "node:fs";
import { readFile, readdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { test, expect } from "./fixtures";
import { opened, registerTestHandler } from "./defaultHandler";
import type { Host } from "./harness";

// Puts links on the page, one above the other, and marks the document so that a new one shows.
async function placeLinks(host: Host, links: { id: string; href: string; target?: string; download?: string }[]): Promise<void> {
  await host.run((list: { id: string; href: string; target?: string; download?: string }[]) => {
    list.forEach((link, index) => {
      const a = document.createElement("a");
      a.id = link.id;
      a.href = link.href;
      if (link.target) a.target = link.target;
      if (link.download !== undefined) a.download = link.download;
      a.textContent = link.id;
      a.style.cssText = `position:fixed;left:200px;top:${200 + index * 50}px;width:300px;height:40px;z-index:2147483647;background:#ddd;display:block`;
      document.body.append(a);
    });
    (window as unknown as { marker: string }).marker = "same document";
  }, links);
}

// The same document, still on the app protocol (its own routing may change the path).
const pageState = (host: Host) =>
  host.run(() => ({ marker: (window as unknown as { marker?: string }).marker ?? null, onApp: location.href.startsWith("nakhlora://app/") }));

test.describe("links and navigation", () => {
  test.use({ hostOptions: { setup: registerTestHandler } });

  test("new-window links to web, mail and telephone addresses open in the default handler; others do nothing", async ({ host }) => {
    const links = [
      { id: "ftp", href: "ftp://files.example.com/report.pdf", target: "_blank" },
      { id: "plain", href: "https://example.com/same-window" },
      { id: "web", href: "https://example.com/path?q=1", target: "_blank" },
      { id: "mail", href: "mailto:someone@example.com", target: "_blank" },
      { id: "phone", href: "tel:5551234", target: "_blank" },
    ];
    await placeLinks(host, links);
    const before = await pageState(host);
    expect(before).toEqual({ marker: "same document", onApp: true });
    for (const { id } of links) await host.click(`#${id}`);

    await host.waitFor(async () => (await opened(host)).length >= 3, { message: "three addresses to be opened" });
    expect(await opened(host)).toEqual(["https://example.com/path?q=1", "mailto:someone@example.com", "tel:5551234"]);
    expect(await pageState(host)).toEqual(before);
    expect(await host.windowCount()).toBe(1);
  });

  test("link.open hands no local, script, data, network-share, malformed, oversized or attaching address to the desktop", async ({
    host,
  }) => {
    const refused = [
      "file:///etc/passwd",
      "javascript:alert(1)",
      "data:text/html,<script>alert(1)</script>",
      "smb://server/share",
      "https://example.com/\u0007bell",
      "https://example.com/a\nb",
      "https://example.com/a\r\nLocation: file:///etc/passwd",
      "mailto:someone@example.com?attach=/etc/passwd",
      "mailto:someone@example.com?subject=Hi&Attachment=%2Fhome%2Fu%2F.ssh%2Fid_rsa",
    ];
    const answers = await host.run(async (addresses: string[]) => {
      const bridge = (window as unknown as { __HOST_BRIDGE__: { call(c: string, a: unknown): Promise<unknown> } }).__HOST_BRIDGE__;
      const open = (path: string) => bridge.call("link.open", { path }).then(() => "opened", () => "refused");
      return Promise.all([...addresses, `https://example.com/${"a".repeat(100 * 1024)}`].map(open));
    }, refused);
    expect(answers).toEqual(Array(refused.length + 1).fill("refused"));
    // Had any of the others been handed to the desktop, its handler would have been started
    // before this one's.
    expect(await host.call("link.open", { path: "https://example.com/allowed" })).toEqual({ ok: null });
    await host.waitFor(async () => (await opened(host)).length >= 1, { message: "the allowed address to open" });
    expect(await opened(host)).toEqual(["https://example.com/allowed"]);
  });

  test("scripts get no window and cannot take the page elsewhere", async ({ host }) => {
    await placeLinks(host, [{ id: "sentinel", href: "https://example.com/sentinel", target: "_blank" }]);
    const before = await pageState(host);
    const opener = await host.run(() => {
      const handle = window.open("https://example.com/popup", "_blank");
      location.assign("https://example.com/elsewhere");
      return handle === null;
    });
    expect(opener).toBe(true);
    // Had the page been replaced, it could not answer this click.
    await host.click("#sentinel");
    await host.waitFor(async () => (await opened(host)).length >= 1, { message: "the sentinel link to open" });
    expect(await opened(host)).toEqual(["https://example.com/sentinel"]);
    expect(await pageState(host)).toEqual(before);
    expect(await host.windowCount()).toBe(1);
  });
});

test("downloads land in the download folder under their own name, never over an existing file", async ({ host }) => {
  const installer = "/Nakhlora%20AI_1.0.0_x64-setup.exe";
  const exported = '[\n  {"id": "1"}\n]';
  const exportUrl = await host.run(
    (text: string) => URL.createObjectURL(new Blob([text], { type: "application/json" })),
    exported,
  );
  await placeLinks(host, [
    { id: "installer", href: installer, download: "" },
    { id: "export", href: exportUrl, download: "nakhlora-conversations.json" },
  ]);
  const before = await pageState(host);
  // The bytes the page itself gets for the installer.
  const expected = await host.run(async (address: string) => {
    const bytes = await (await fetch(address)).arrayBuffer();
    const digest = await crypto.subtle.digest("SHA-256", bytes);
    return { size: bytes.byteLength, sha256: [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, "0")).join("") };
  }, installer);

  const sha256 = async (file: string) => createHash("sha256").update(await readFile(path.join(host.downloads, file))).digest("hex");
  const complete = async (file: string, size: number) =>
    existsSync(path.join(host.downloads, file)) && (await readFile(path.join(host.downloads, file))).length === size;

  await host.click("#installer");
  await host.waitFor(() => complete("Nakhlora AI_1.0.0_x64-setup.exe", expected.size), { timeoutMs: 30_000, message: "the installer download" });
  await host.click("#installer");
  await host.waitFor(() => complete("Nakhlora AI_1.0.0_x64-setup (1).exe", expected.size), { timeoutMs: 30_000, message: "the second download" });
  await host.click("#export");
  await host.waitFor(() => complete("nakhlora-conversations.json", exported.length), { message: "the export file" });

  expect(await sha256("Nakhlora AI_1.0.0_x64-setup.exe")).toBe(expected.sha256);
  expect(await sha256("Nakhlora AI_1.0.0_x64-setup (1).exe")).toBe(expected.sha256);
  expect(await readFile(path.join(host.downloads, "nakhlora-conversations.json"), "utf8")).toBe(exported);
  expect((await readdir(host.downloads)).sort()).toEqual([
    "Nakhlora AI_1.0.0_x64-setup (1).exe",
    "Nakhlora AI_1.0.0_x64-setup.exe",
    "nakhlora-conversations.json",
  ]);
  expect(await pageState(host)).toEqual(before);
});

test.describe("without a download folder of the desktop's own", () => {
  // A download folder set to the home folder itself counts as none.
  test.use({
    hostOptions: { setup: (dir) => writeFile(path.join(dir, "config", "user-dirs.dirs"), 'XDG_DOWNLOAD_DIR="$HOME/"\n') },
  });

  test("downloads go to ~/Downloads; addresses that name no file and hidden names are not saved", async ({ host }) => {
    const home = path.join(host.dir, "home");
    const exportUrl = await host.run((text: string) => URL.createObjectURL(new Blob([text], { type: "application/json" })), "[]");
    await placeLinks(host, [
      { id: "no-file", href: "/no-such-file.png", download: "" },
      { id: "page-name", href: "/settings", download: "settings.json" },
      { id: "hidden", href: exportUrl, download: ".profile" },
      { id: "export", href: exportUrl, download: "nakhlora-conversations.json" },
    ]);
    const before = await pageState(host);
    for (const id of ["no-file", "page-name", "hidden", "export"]) await host.click(`#${id}`);

    const saved = path.join(home, "Downloads", "nakhlora-conversations.json");
    await host.waitFor(async () => existsSync(saved) && (await readFile(saved, "utf8")) === "[]", { message: "the export file" });
    expect(await readdir(home)).toEqual(["Downloads"]);
    // WebKit itself drops the leading dot of a name the page suggests (the host refuses any such
    // name that still reaches it): nothing hidden is saved.
    expect((await readdir(path.join(home, "Downloads"))).sort()).toEqual(["nakhlora-conversations.json", "profile.json"]);
    expect(await pageState(host)).toEqual(before);
  });
});
