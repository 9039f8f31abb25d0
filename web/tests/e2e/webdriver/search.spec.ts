// The sidebar's search in the real host, against the fake model server: a saved conversation not
// opened since the program started again is found by a word of its message written differently
// in Arabic, and opens at that message.
import { expect } from "./fixtures";
import { connectModel, test } from "./modelServer";
import { send } from "./savedHistory";
import { clickUntil, exists, fillField, motionsDone, rowCount, signIn, storeAct, storeRead } from "./workspace";

const SEARCH_FIELD = '[data-testid="sidebar-search"]';
// Saved with its diacritics and the article; searched bare, with heh for the final teh marbuta.
const SAVED = "أين تنمو النَّخلةُ الكبيرة؟";
const ASKED = "نخله";

interface Listed {
  id: string;
  messages: { role: string; content: string; isStreaming: boolean }[];
}

const listed = async (host: Parameters<typeof storeRead>[0]) => (await storeRead(host, "conversations")) as Listed[];

test("an Arabic word written differently finds a message after a restart and opens at it", async ({ host, server }) => {
  await signIn(host);
  await connectModel(host, server);
  for (const text of [SAVED, "what is the weather like"]) {
    await storeAct(host, "createConversation");
    await send(host, text);
    await host.waitFor(
      async () => {
        const active = await storeRead(host, "activeConversationId");
        const last = (await listed(host)).find((c) => c.id === active)?.messages.at(-1);
        return last?.role === "assistant" && !last.isStreaming;
      },
      { timeoutMs: 20_000, message: `the reply to ${text}` },
    );
  }
  const wanted = (await listed(host)).find((c) => c.messages[0]?.content === SAVED)!.id;
  // A title of other words: what is found is the message.
  await storeAct(host, "renameConversation", wanted, "Garden questions");
  await host.waitFor(async () => JSON.stringify(await host.call("history.list", {})).includes("Garden questions"), {
    message: "the new title in the file",
  });

  await host.restart();
  await signIn(host);
  await host.waitFor(async () => (await rowCount(host)) === 2, { message: "the saved conversations in the sidebar" });
  await fillField(host, SEARCH_FIELD, ASKED);
  await host.waitFor(() => exists(host, "search-result"), { timeoutMs: 10_000, message: "the search's results" });
  const shown = await host.run(() =>
    [...document.querySelectorAll('[data-testid="search-result"]')].map((r) => ({
      snippet: r.querySelector('[data-testid="search-result-snippet"]')?.textContent ?? "",
      marks: [...r.querySelectorAll("mark")].map((m) => m.textContent),
    })),
  );
  expect(shown).toHaveLength(1);
  expect(shown[0].snippet).toContain(SAVED.replace("؟", ""));
  expect(shown[0].marks.join("")).toContain("النَّخلةُ");
  expect((await listed(host)).find((c) => c.id === wanted)?.messages).toEqual([]); // not opened yet

  await motionsDone(host);
  await clickUntil(host, '[data-testid="search-result"]', async () => (await storeRead(host, "activeConversationId")) === wanted, "the result opened");
  await host.waitFor(() => exists(host, "message-row"), { message: "its messages loaded" });
  await host.waitFor(
    () => host.run(() => {
      const row = document.querySelector("[data-search-hit]");
      const area = document.querySelector('[data-testid="scroll-area"]');
      if (!row || !area) return false;
      const [r, a] = [row.getBoundingClientRect(), area.getBoundingClientRect()];
      return r.bottom > a.top && r.top < a.bottom && (row.textContent ?? "").includes("النَّخلةُ");
    }),
    { message: "the message found, marked and in view" },
  );
});
