// A connected model's reply as the conversation draws it, in English and in Arabic, its states
// set through the store as the reply module sets them: the dots until the first word, the
// thinking block, the footer, a failure with Retry. The real host's replies are checked by the
// WebDriver tests.
import { REGENERATED_REPLY } from "../../store";
import { expect } from "./fixtures";
import { conversationWith, inBothLanguages } from "./support/languageCases";

inBothLanguages("model reply", [
  {
    name: "the dots until the first word, the thinking open until the answer starts, the footer once it ends",
    async run({ store, view, lang: { t } }) {
      const id = await conversationWith(store, "question");
      const reply = await store.act("insertMessage", id, "assistant", "", { isStreaming: true, modelReply: { model: "" } });
      await expect(view.typing).toBeVisible();
      await expect(view.rows).toHaveCount(1);

      await store.act("patchMessage", id, reply, { reasoning: "Weighing it." });
      await expect(view.typing).toHaveCount(0);
      const row = view.rows.nth(1);
      const thinking = row.getByRole("button", { name: t.thinking });
      await expect(thinking).toHaveAttribute("aria-expanded", "true");
      await expect(row.getByTestId("thinking-text")).toHaveText("Weighing it.");

      await store.act("patchMessage", id, reply, { content: "The answer" });
      await expect(thinking).toHaveAttribute("aria-expanded", "false");
      await expect(row.getByTestId("thinking-text")).toHaveCount(0);
      await expect(row.locator(".prose")).toHaveText("The answer");
      await expect(row.getByTestId("reply-footer")).toHaveCount(0);
      // The reader's choice holds from then on.
      await thinking.click();
      await expect(row.getByTestId("thinking-text")).toHaveText("Weighing it.");

      await store.act("patchMessage", id, reply, { isStreaming: false, modelReply: { model: "llama", completionTokens: 12, tokensPerSecond: 30.26 } });
      await expect(row.getByTestId("reply-footer")).toHaveText(`llama · 12 ${t.tokens} · 30.3 ${t.tokensPerSecond}`);
      await expect(row.getByTestId("thinking-text")).toHaveText("Weighing it.");
    },
  },
  {
    name: "a failure shows its summary and the server's words under the text received; Retry on the last reply answers again",
    async run({ store, view, lang: { t } }) {
      const id = await conversationWith(store, "question");
      const failure = { kind: "rate_limited", detail: "Slow down, please" } as const;
      const reply = await store.act("insertMessage", id, "assistant", "Half an ans", { modelReply: { model: "llama" }, failure });
      const row = view.rows.nth(1);
      await expect(row.getByRole("alert")).toContainText(t.replyFailedRateLimited);
      await expect(row.getByTestId("reply-failure-detail")).toHaveText("Slow down, please");
      await expect(row.locator(".prose")).toHaveText("Half an ans");

      // A later message leaves the failed reply without Retry.
      await store.act("addMessage", id, "user", "next");
      await expect(row.getByRole("button", { name: t.retry })).toHaveCount(0);
      await store.act("deleteMessage", id, (await store.read("conversations"))[0].messages[2].id);

      // Without a connection, Retry gives the placeholder in place of the failed reply.
      await row.getByRole("button", { name: t.retry }).click();
      await expect(view.bubbles).toHaveText(["question", REGENERATED_REPLY]);
      expect((await store.read("conversations"))[0].messages.map((m) => m.id)).not.toContain(reply);
    },
  },
  {
    name: "a reply cut off at the length limit, stopped by the server or left streaming by a crash says so, with Retry",
    async run({ store, view, lang: { t } }) {
      const id = await conversationWith(store, "question");
      const cases = [
        { state: "length", text: t.replyLengthLimit },
        { state: "filtered", text: t.replyFiltered },
        // As loaded from the file: it was streaming when the program ended.
        { state: "streaming", text: t.replyInterrupted },
      ] as const;
      for (const { state, text } of cases) {
        await store.act("insertMessage", id, "assistant", `Half an ans (${state})`, { modelReply: { model: "llama" }, state });
        const row = view.rows.last();
        await expect(row.getByRole("alert")).toHaveText(new RegExp(`^${text}${t.retry}$`));
        await expect(row.getByRole("button", { name: t.retry })).toBeEnabled();
      }
      // Complete and stopped replies say nothing more; a reply still streaming neither.
      for (const fields of [{ state: "complete" }, { state: "stopped" }, { state: "streaming", isStreaming: true }] as const) {
        await store.act("insertMessage", id, "assistant", "Whole", { modelReply: { model: "llama" }, ...fields });
        await expect(view.rows.last().locator(".prose")).toHaveText("Whole");
        await expect(view.rows.last().getByRole("alert")).toHaveCount(0);
      }
    },
  },
  {
    name: "while it streams, an open fence is plain code and is highlighted once it closes; the view follows the end until the reader scrolls up",
    async run({ store, view }) {
      const id = await conversationWith(store, "question");
      const reply = await store.act("insertMessage", id, "assistant", "", { isStreaming: true, modelReply: { model: "" } });
      const row = view.rows.nth(1);
      const atEnd = () => view.scrollArea.evaluate((area) => area.scrollHeight - area.clientHeight - area.scrollTop < 1);
      const lines = (n: number) => Array.from({ length: n }, (_, i) => `const line${i} = ${i};`).join("\n");

      // Open: plain text in the panel, no name and no copy button; tall enough to scroll.
      const open = "Some code:\n\n```ts\n" + lines(60);
      await store.act("patchMessage", id, reply, { content: open });
      const plain = row.getByTestId("open-code");
      await expect(plain).toContainText("const line59 = 59;");
      await expect(plain.locator("code span")).toHaveCount(0);
      await expect(row.getByRole("button", { name: /copy/i })).toHaveCount(0);
      await expect.poll(atEnd).toBe(true);
      const codeTop = await plain.locator("code").evaluate((code) => code.getBoundingClientRect().top - code.closest(".prose")!.getBoundingClientRect().top);

      // Closed: highlighted in place, with its header, while the reply still streams.
      await store.act("patchMessage", id, reply, { content: open + "\n```\n\nAnd after." });
      await expect(plain).toHaveCount(0);
      const code = row.locator("code:has(span.token)");
      await expect(code).toHaveCount(1);
      await expect(row.getByText("ts", { exact: true })).toBeVisible();
      expect(await code.evaluate((c) => c.getBoundingClientRect().top - c.closest(".prose")!.getBoundingClientRect().top)).toBe(codeTop);
      await expect.poll(atEnd).toBe(true);

      // Scrolled up, the view stays where the reader left it as the reply grows, and to its end.
      await view.scrollArea.evaluate((area) => (area.scrollTop -= 200));
      const left = await view.scrollArea.evaluate((area) => area.scrollTop);
      const more = Array.from({ length: 30 }, (_, i) => `Paragraph ${i}.`).join("\n\n");
      await store.act("patchMessage", id, reply, { content: open + "\n```\n\n" + more });
      await expect(row.getByText("Paragraph 29.")).toBeAttached();
      await store.act("patchMessage", id, reply, { isStreaming: false, modelReply: { model: "llama" } });
      await expect(row.getByTestId("reply-footer")).toBeVisible();
      expect(await view.scrollArea.evaluate((area) => area.scrollTop)).toBe(left);
      expect(await atEnd()).toBe(false);
    },
  },
]);
