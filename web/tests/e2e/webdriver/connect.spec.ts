// Connecting a model server from the settings' API tab in the real host, against the fake
// OpenAI-compatible server: with a Secret Service on the bus the key goes there and nowhere else
// (no file of the test's folders, nothing in the page), and Disconnect takes it and the saved
// connection away; without one the card says the key is kept for this session only.
import type { ChildProcess } from "node:child_process";
import { existsSync } from "node:fs";
import { readdir, readFile, stat } from "node:fs/promises";
import path from "node:path";
import { en } from "../../../i18n/translations";
import { test, expect } from "./fixtures";
import { FAKE_MODEL_SERVER, secretLookup, type Host } from "./harness";
import { firstLine, start, stop } from "./processes";
import { cardText, fieldValue, openConnectForm, typeInto } from "./connectCard";
import { clickUntil, exists, storeState } from "./workspace";

const KEY = "sk-nakhlora-7Q2mX9vL4pR8";

/** The fake model server on a free loopback port, for the length of `use`. */
async function withModelServer(use: (server: { url: string }) => Promise<void>): Promise<void> {
  const child: ChildProcess = start(FAKE_MODEL_SERVER, [], process.env);
  try {
    const port = await firstLine(child, "the fake model server");
    await use({ url: `http://127.0.0.1:${port}` });
  } finally {
    await stop(child);
  }
}

/** Connects the card to `url` (typed without "/v1") with the key, through Test connection and Connect. */
async function connect(host: Host, url: string): Promise<void> {
  await typeInto(host, en.serverAddress, url);
  await typeInto(host, en.apiKeyOptional, KEY);
  await clickUntil(host, "button", async () => (await fieldValue(host, en.serverAddress)) === `${url}/v1`, "Test connection", en.testConnection);
  // The fake server lists "echo" first, and the picker takes the first model.
  expect(await fieldValue(host, en.modelName)).toBe("echo");
  await clickUntil(host, "button", () => exists(host, "connection-details"), "the connection", en.connectModel);
}

/** Every regular file under `dir` whose bytes hold `text`. */
async function filesHolding(dir: string, text: string): Promise<string[]> {
  const found: string[] = [];
  for (const entry of await readdir(dir, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile()) continue;
    const file = path.join(entry.parentPath, entry.name);
    if ((await readFile(file).catch(() => Buffer.alloc(0))).includes(text)) found.push(file);
  }
  return found;
}

/** The page's text, its fields' values, the state store and the web storage, as one string. */
const pageContents = async (host: Host) =>
  [
    await host.run(() =>
      [
        document.documentElement.outerHTML,
        ...Array.from(document.querySelectorAll("input"), (i) => i.value),
        JSON.stringify({ ...localStorage }),
        JSON.stringify({ ...sessionStorage }),
      ].join("\n"),
    ),
    await storeState(host),
  ].join("\n");

test.describe("with a Secret Service", () => {
  test.use({ hostOptions: { secretService: true } });

  test("the key goes to the Secret Service and nowhere else; Disconnect removes it and the saved connection", async ({ host }) => {
    await withModelServer(async ({ url }) => {
      const baseUrl = `${url}/v1`;
      const connectionFile = path.join(host.dir, "config", "nakhlora-ai", "connection.json");
      await openConnectForm(host);
      await connect(host, url);

      const card = await cardText(host);
      expect(card).toContain(url.replace("http://", ""));
      expect(card).toContain(en.keySecretService);
      expect(secretLookup(host, { server: baseUrl })).toBe(KEY);
      const log = (await (await fetch(`${url}/control/log`)).json()) as { requests: { path: string; authorization: string | null }[] };
      expect(log.requests.map((r) => [r.path, r.authorization])).toContainEqual(["/v1/models", `Bearer ${KEY}`]);
      expect(JSON.parse(await readFile(connectionFile, "utf8"))).toMatchObject({ baseUrl, model: "echo" });
      expect((await stat(connectionFile)).mode & 0o777).toBe(0o600);
      expect(await filesHolding(host.dir, KEY)).toEqual([]);
      expect(await pageContents(host)).not.toContain(KEY);

      await clickUntil(host, "button", async () => (await cardText(host)).includes(en.serverAddress), "Disconnect", en.disconnectModel);
      expect(secretLookup(host, { server: baseUrl })).toBeNull();
      expect(existsSync(connectionFile)).toBe(false);
    });
  });
});

test("without a Secret Service the card says the key is kept for this session only, and no file holds it", async ({ host }) => {
  await withModelServer(async ({ url }) => {
    await openConnectForm(host);
    await connect(host, url);
    expect(await cardText(host)).toContain(en.keySessionOnly);
    expect(existsSync(path.join(host.dir, "config", "nakhlora-ai", "connection.json"))).toBe(true);
    expect(await filesHolding(host.dir, KEY)).toEqual([]);
    expect(await pageContents(host)).not.toContain(KEY);
  });
});
