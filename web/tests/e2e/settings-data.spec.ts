// The data tab in English and in Arabic: the export file the browser downloads, and
// the clearing of every conversation after the page's confirmation box.
import { readFile } from "node:fs/promises";
import type { Dialog, Page } from "@playwright/test";
import { serializeConversations } from "../../lib/export";
import { expect, test } from "./fixtures";
import { openSettings, type SettingsPanel } from "./pages/SettingsPanel";
import { LANGUAGES } from "./support/languages";

/** Presses the export button and returns the downloaded file's bytes. */
async function exportFile(page: Page, panel: SettingsPanel): Promise<Buffer> {
  const [download] = await Promise.all([page.waitForEvent("download"), panel.exportButton.click()]);
  expect(download.suggestedFilename()).toBe("nakhlora-conversations.json");
  expect(download.url()).toMatch(/^blob:/);
  return readFile((await download.path())!);
}

/** Answers the next confirmation box and records what it asked. */
function answerNextDialog(page: Page, accept: boolean): Promise<Dialog> {
  return new Promise((resolve) =>
    page.once("dialog", async (dialog) => {
      await (accept ? dialog.accept() : dialog.dismiss());
      resolve(dialog);
    }),
  );
}

const CONFIRMATION = "Are you sure? This will delete all conversations.";

for (const lang of LANGUAGES) {
  test(`[${lang.code}] the export file holds the store's conversations exactly; clearing asks first and leaves []`, async ({
    page,
    store,
  }) => {
    const { chat, panel } = await openSettings(page, store, lang);
    await panel.tab(lang.t.data).click();
    await expect(panel.exportButton).toHaveText(panel.exportText(0));
    expect((await exportFile(page, panel)).toString("binary")).toBe("[]");

    // Three conversations, the oldest without messages, behind the open panel.
    await store.act("createConversation");
    const talk = await store.act("createConversation");
    await store.act("addMessage", talk, "user", 'line one\nline "two"\twith a back\\slash');
    await store.act("addMessage", talk, "assistant", "مرحبا 👋 **bold**");
    const third = await store.act("createConversation");
    await store.act("addMessage", third, "user", "\u0001 control");
    await expect(panel.exportButton).toHaveText(panel.exportText(3));

    const conversations = await store.read("conversations");
    const file = await exportFile(page, panel);
    expect(file.equals(Buffer.from(serializeConversations(conversations), "utf8"))).toBe(true);
    expect(file.toString("utf8")).toContain('"messages": [],');
    expect(file.toString("utf8")).toContain("مرحبا 👋");
    // Exporting changes nothing.
    expect(await store.read("conversations")).toEqual(conversations);

    const declined = answerNextDialog(page, false);
    await panel.clearButton.click();
    const asked = await declined;
    expect([asked.type(), asked.message()]).toEqual(["confirm", CONFIRMATION]);
    await expect(panel.exportButton).toHaveText(panel.exportText(3));
    expect(await store.read("conversations")).toEqual(conversations);
    await expect(chat.toasts).toHaveCount(0);

    const accepted = answerNextDialog(page, true);
    await panel.clearButton.click();
    expect((await accepted).message()).toBe(CONFIRMATION);
    await expect(panel.exportButton).toHaveText(panel.exportText(0));
    await expect(chat.toasts).toHaveCount(1);
    await expect(chat.toasts).toContainText("All conversations cleared");
    expect(await store.read("activeConversationId")).toBeNull();
    await expect(panel.root).toBeVisible();
    expect((await exportFile(page, panel)).toString("binary")).toBe("[]");
  });
}

for (const lang of LANGUAGES) {
  test(`[${lang.code}] with writing the history stopped by damage, the data tab says so, with the folder and what to do`, async ({
    page,
    store,
    host,
  }) => {
    const folder = "/home/sara/.local/share/nakhlora-ai";
    await host.install({
      model: { status: { connected: true, baseUrl: "http://127.0.0.1:8080/v1", model: "llama", hasKey: false, keyStorage: "none" } },
      historyStatus: { available: true, folder, file: `${folder}/history.sqlite3`, size: 4096, stopped: { kind: "damaged", message: "database disk image is malformed" } },
    });
    const { panel } = await openSettings(page, store, lang);
    await panel.tab(lang.t.data).click();
    const note = panel.root.getByRole("alert");
    await expect(note).toContainText(lang.t.historyStoppedTitle);
    await expect(note).toContainText(lang.t.historyStoppedDamaged);
    await expect(note).toContainText(folder);
    await expect(note).toContainText("database disk image is malformed");
  });
}
