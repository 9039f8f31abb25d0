// The "Connect a model" card of the API tab against the fake host's model server, in English
// and in Arabic: its layout, testing a server, the failures it reports, connecting and
// disconnecting, a connection saved before the start, and the card in an ordinary browser.
import type { ModelError } from "../../lib/modelBridge";
import { expect, test } from "./fixtures";
import { ConnectModelCard, openConnectCard } from "./pages/ConnectModelCard";
import { openSettings } from "./pages/SettingsPanel";
import { LANGUAGES } from "./support/languages";

const MODELS = ["llama3.2:3b", "qwen2.5-coder:7b-instruct-q4_K_M", "hf.co/bartowski/Meta-Llama-3.1-8B-Instruct-GGUF:Q4_K_M"];
const KEY = "sk-test-9f8e7d6c5b4a3f2e1d";

for (const lang of LANGUAGES) {
  const { t } = lang;

  test(`[${lang.code}] the card's fields are labelled on their start side, and nothing sticks out or is cut off at 1280 or 600 px`, async ({
    page,
    store,
    host,
  }) => {
    const { card, panel } = await openConnectCard(page, store, host, { lang, model: { models: MODELS } });
    await expect(card.root.getByRole("heading")).toHaveText(t.connectModelTitle);
    await expect(panel.content.getByText(t.comingSoon, { exact: true })).toBeVisible();
    await expect(card.key).toHaveAttribute("type", "password");
    await expect(card.address).toHaveAttribute("placeholder", "http://127.0.0.1:11434/v1");
    // A label's text begins where its field begins: at the right in Arabic.
    for (const field of [card.address, card.key, card.model]) {
      const [labelText, box] = await field.evaluate((input) => {
        const label = (input as HTMLInputElement).labels![0];
        const range = document.createRange();
        range.selectNodeContents(label);
        const text = range.getBoundingClientRect();
        const own = input.getBoundingClientRect();
        return [{ left: text.left, right: text.right }, { left: own.left, right: own.right }];
      });
      if (lang.dir === "rtl") expect(Math.abs(labelText.right - box.right)).toBeLessThan(2);
      else expect(Math.abs(labelText.left - box.left)).toBeLessThan(2);
    }

    const fits = async () => {
      for (const width of [1280, 600]) {
        await page.setViewportSize({ width, height: 800 });
        await expect.poll(() => card.overflows()).toEqual([]);
      }
    };
    await card.address.fill("http://127.0.0.1:11434");
    await card.test.click();
    await expect(card.models).toHaveText(MODELS);
    await fits();
    await host.setModelServer({
      error: { kind: "server", status: 502, message: "upstream connect error or disconnect/reset before headers. reset reason: connection termination" },
    });
    await card.test.click();
    await expect(card.error).toBeVisible();
    await fits();
    await host.setModelServer({ error: undefined });
    await card.connect.click();
    await expect(card.details).toBeVisible();
    await fits();
  });

  test(`[${lang.code}] Test connection is busy while the host asks, then shows the address as used and fills the picker`, async ({
    page,
    store,
    host,
  }) => {
    const { card } = await openConnectCard(page, store, host, { lang, model: { models: MODELS }, hold: ["model.listModels"] });
    await expect(card.test).toBeDisabled();
    await card.address.fill("http://127.0.0.1:11434/");
    await expect(card.test).toBeEnabled();
    await expect(card.connect).toBeDisabled(); // no model yet
    await card.key.fill(KEY);
    await card.test.click();

    await expect(card.test.locator(".animate-spin")).toBeVisible();
    for (const control of [card.test, card.connect, card.address, card.key, card.model]) await expect(control).toBeDisabled();
    await host.release("model.listModels");
    await expect(card.test.locator(".animate-spin")).toHaveCount(0);
    await expect(card.address).toHaveValue("http://127.0.0.1:11434/v1");
    await expect(card.models).toHaveText(MODELS);
    await expect(card.model).toHaveValue(MODELS[0]);
    await expect(card.models.first()).toHaveAttribute("aria-pressed", "true");
    await card.models.last().click();
    await expect(card.model).toHaveValue(MODELS[2]);
    await expect(card.models.last()).toHaveAttribute("aria-pressed", "true");
    await expect(card.models.first()).toHaveAttribute("aria-pressed", "false");
    expect((await host.all()).filter((c) => c.command === "model.listModels")).toEqual([
      { command: "model.listModels", args: { baseUrl: "http://127.0.0.1:11434/", apiKey: KEY, id: expect.stringMatching(/^settings-/) } },
    ]);

    // A server that lists nothing: the name is typed, and a name already there stays.
    await host.setModelServer({ models: [] });
    await card.test.click();
    await host.release("model.listModels");
    await expect(card.root.getByText(t.noModelsListed, { exact: true })).toBeVisible();
    await expect(card.models).toHaveCount(0);
    await expect(card.model).toHaveValue(MODELS[2]);
    // Editing the address drops what the old one listed.
    await host.setModelServer({ models: MODELS });
    await card.test.click();
    await host.release("model.listModels");
    await expect(card.models).toHaveCount(3);
    await card.address.fill("http://127.0.0.1:8080/v1");
    await expect(card.models).toHaveCount(0);
  });

  test(`[${lang.code}] Cancel ends the wait at once, and the answer that comes later changes nothing`, async ({ page, store, host }) => {
    const { card } = await openConnectCard(page, store, host, { lang, model: { models: MODELS }, hold: ["model.listModels"] });
    await card.address.fill("http://127.0.0.1:11434/v1");
    await card.test.click();
    await expect(card.address).toBeDisabled();
    await card.root.getByRole("button", { name: t.cancel }).click();
    for (const control of [card.test, card.address, card.key, card.model]) await expect(control).toBeEnabled();
    await expect(card.root.getByRole("button", { name: t.cancel })).toHaveCount(0);
    const calls = await host.all();
    const asked = calls.find((c) => c.command === "model.listModels")?.args as { id: string };
    expect(calls.filter((c) => c.command === "model.cancelReply").map((c) => c.args)).toEqual([{ id: asked.id }]);
    await host.release("model.listModels");
    await expect(card.models).toHaveCount(0);
    await expect(card.error).toHaveCount(0);
  });

  test(`[${lang.code}] a failure shows the sentence for its kind, the HTTP status and the server's own message`, async ({
    page,
    store,
    host,
  }) => {
    const { card } = await openConnectCard(page, store, host, { lang, model: { models: MODELS } });
    // What the host answers, the sentence shown, and whether the status and the message show.
    const failures: [ModelError, string, boolean, boolean][] = [
      [{ kind: "unauthorized", status: 401, message: "Incorrect API key provided: [key]" }, t.modelErrorUnauthorized, true, true],
      [{ kind: "not_found", status: 404, message: "404 page not found" }, t.modelErrorNotFound, true, true],
      [{ kind: "rate_limited", status: 429, message: "Too many requests", retryAfter: 3 }, t.modelErrorRateLimited, true, true],
      [{ kind: "server", status: 500, message: "model 'llama3' not found, try pulling it first" }, t.modelErrorServer, true, true],
      [{ kind: "http", status: 418, message: "" }, t.modelErrorHttp, true, false],
      [{ kind: "connection", status: 0, message: "Could not connect: Connection refused" }, t.modelErrorConnection, false, true],
      [{ kind: "timeout", status: 0, message: "no answer within 10 s", timeout: "connect" }, t.modelErrorTimeout, false, true],
      // The host names a refused address by a code, which the page puts in words.
      [{ kind: "invalid_address", status: 0, message: "no_scheme" }, t.addressNoScheme, false, false],
      [{ kind: "invalid_address", status: 0, message: "has_userinfo" }, t.addressHasUserinfo, false, false],
      [{ kind: "invalid_address", status: 0, message: "has_query" }, t.addressInvalid, false, false],
    ];
    await card.address.fill("http://127.0.0.1:11434");
    for (const [error, summary, showsStatus, showsMessage] of failures) {
      await host.setModelServer({ error });
      await card.test.click();
      await expect(card.error).toContainText(summary);
      await expect(card.error.getByTestId("model-error-status")).toHaveText(showsStatus ? [`HTTP ${error.status}`] : []);
      await expect(card.error.getByTestId("model-error-detail")).toHaveText(showsMessage ? [error.message] : []);
      await expect(card.models).toHaveCount(0);
    }
    // A success clears the last failure.
    await host.setModelServer({ error: undefined });
    await card.test.click();
    await expect(card.models).toHaveCount(3);
    await expect(card.error).toHaveCount(0);

    // Connecting fails the same way; the key that went with it is gone from the field.
    await host.setModelServer({ error: { kind: "unauthorized", status: 403, message: "forbidden" } });
    await card.key.fill(KEY);
    await card.connect.click();
    await expect(card.error).toContainText(`${t.modelErrorUnauthorized} HTTP 403`);
    await expect(card.key).toHaveValue("");
    await expect(card.details).toHaveCount(0);
  });

  test(`[${lang.code}] Connect keeps the key out of the page and shows the connection; Disconnect brings the form back`, async ({
    page,
    store,
    host,
  }) => {
    const { card, panel } = await openConnectCard(page, store, host, { lang, hold: ["model.connect", "model.disconnect"] });
    await card.address.fill("http://127.0.0.1:8080");
    await card.key.fill(KEY);
    await card.model.fill("  qwen2.5-coder  ");
    await card.connect.click();
    await expect(card.connect.locator(".animate-spin")).toBeVisible();
    await expect(card.test).toBeDisabled();
    await expect(card.key).toHaveValue("");
    await host.release("model.connect");

    await expect(card.details).toHaveText(
      [t.serverLabel, "127.0.0.1:8080", t.modelName, "qwen2.5-coder", t.apiKey, t.keySecretService].join(""),
    );
    await expect(card.details.getByTitle("http://127.0.0.1:8080/v1")).toBeVisible();
    await expect(card.address).toHaveCount(0);
    expect((await host.all()).find((c) => c.command === "model.connect")?.args).toEqual({
      baseUrl: "http://127.0.0.1:8080",
      model: "qwen2.5-coder",
      apiKey: KEY,
      id: expect.stringMatching(/^settings-/),
    });
    expect(await page.content()).not.toContain(KEY);
    expect(await store.serialized()).not.toContain(KEY);
    expect(await page.evaluate(() => JSON.stringify({ ...localStorage, ...sessionStorage }))).not.toContain(KEY);
    expect(await card.overflows()).toEqual([]);

    // The connection outlives closing the panel.
    await page.keyboard.press("Escape");
    await page.keyboard.press("Control+,");
    await expect(card.details).toBeVisible();

    await card.disconnect.click();
    await expect(card.disconnect.locator(".animate-spin")).toBeVisible();
    await expect(card.disconnect).toBeDisabled();
    await host.release("model.disconnect");
    await expect(card.address).toHaveValue("");
    await expect(card.model).toHaveValue("");
    await expect(card.details).toHaveCount(0);
    await expect(panel.content.getByText(t.comingSoon, { exact: true })).toBeVisible();
  });

  test(`[${lang.code}] a connection saved before the start shows at once; a key kept for this session only says so`, async ({
    page,
    store,
    host,
  }) => {
    const { card } = await openConnectCard(page, store, host, {
      lang,
      model: {
        status: { connected: true, baseUrl: "https://models.example.org:8443/v1", model: "llama3.2:3b", hasKey: true, keyStorage: "session" },
        keyStorage: "session",
      },
    });
    await expect(card.keyStorage).toHaveText(t.keySessionOnly);
    await expect(card.details).toContainText("models.example.org:8443");
    expect(await card.overflows()).toEqual([]);
    await card.disconnect.click();
    // Connected again without a key.
    await card.address.fill("http://localhost:11434/v1");
    await card.model.fill("phi4");
    await card.connect.click();
    await expect(card.keyStorage).toHaveText(t.keyNone);
    expect((await host.commands()).filter((c) => c.startsWith("model."))).toEqual(["model.status", "model.disconnect", "model.connect"]);
  });

  test(`[${lang.code}] in an ordinary browser the card says connecting needs the desktop app`, async ({ page, store }) => {
    const { panel } = await openSettings(page, store, lang);
    await panel.tab(t.apiDocs).click();
    const card = new ConnectModelCard(page, t);
    await expect(card.root).toContainText(t.connectNeedsDesktop);
    await expect(card.root.getByRole("textbox")).toHaveCount(0);
    await expect(card.root.getByRole("button")).toHaveCount(0);
  });
}
