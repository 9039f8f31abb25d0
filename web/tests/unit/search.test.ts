import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SearchResult } from "@/lib/history/bridge";
import { QUERY_MAX, searchQuery, searchRunner, type Ask, type SearchAnswer } from "@/lib/history/search";
import { markedParts } from "@/lib/searchMarks";

describe("markedParts", () => {
  const show = (snippet: string, marks: [number, number][]) =>
    markedParts(snippet, marks)
      .map((p) => (p.marked ? `[${p.text}]` : p.text))
      .join("");

  it.each<[string, string, [number, number][], string]>([
    ["no marks", "date palms", [], "date palms"],
    ["one in the middle", "date palms grow", [[5, 10]], "date [palms] grow"],
    ["at both ends, given out of order", "palm and date", [[9, 13], [0, 4]], "[palm] and [date]"],
    ["overlapping ones read as one", "palmtree", [[0, 5], [3, 8]], "[palmtree]"],
    ["touching ones read as one", "palmtree", [[0, 4], [4, 8]], "[palmtree]"],
    ["one inside another", "palmtree", [[0, 8], [2, 4]], "[palmtree]"],
    ["past the end, cut to it", "palm", [[2, 99]], "pa[lm]"],
    ["reversed, empty and negative-start ones", "palm", [[3, 1], [2, 2], [-4, 1]], "[p]alm"],
    ["an Arabic word behind its article", "زرنا النخلة اليوم", [[5, 11]], "زرنا [النخلة] اليوم"],
  ])("%s", (_name, snippet, marks, expected) => {
    expect(show(snippet, marks)).toBe(expected);
  });

  it("keeps all of the text, once, whatever the host sends", () => {
    const marks = [[1, 3], [2, 6], [NaN, 4], [5, 2]] as unknown as [number, number][];
    expect(markedParts("…نخلة palms…", marks).map((p) => p.text).join("")).toBe("…نخلة palms…");
  });
});

describe("searchQuery", () => {
  it.each([
    ["  palm  ", "palm"],
    [" \n\t ", ""],
    ["نخلة", "نخلة"],
  ])("%j asks %j", (text, query) => expect(searchQuery(text)).toBe(query));

  it("is held to the host's limit without splitting a character in two", () => {
    expect(searchQuery("a".repeat(QUERY_MAX + 10))).toHaveLength(QUERY_MAX);
    const cut = searchQuery(`${"a".repeat(QUERY_MAX - 1)}😀b`);
    expect(cut).toBe("a".repeat(QUERY_MAX - 1));
  });
});

describe("searchRunner", () => {
  const result = (conversationId: string) =>
    ({ conversationId, title: conversationId, updatedAt: 0, messageId: null, snippet: "", marks: [] }) satisfies SearchResult;

  /** A host whose answers the test hands out, in any order. */
  function heldHost() {
    const pending = new Map<string, (results: SearchResult[]) => void>();
    const ask: Ask = (query) => new Promise((resolve) => pending.set(query, (results) => resolve({ ok: true, results })));
    return { ask, pending, answer: (query: string) => pending.get(query)!([result(query)]) };
  }

  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("asks once typing pauses, only for the last text", async () => {
    const host = heldHost();
    const answers: SearchAnswer[] = [];
    const runner = searchRunner(host.ask, (a) => answers.push(a), 100);
    for (const text of ["p", "pa", "pal"]) {
      runner.ask(text);
      await vi.advanceTimersByTimeAsync(50);
    }
    expect([...host.pending.keys()]).toEqual([]);
    await vi.advanceTimersByTimeAsync(60);
    expect([...host.pending.keys()]).toEqual(["pal"]);
    host.answer("pal");
    await vi.runAllTimersAsync();
    expect(answers).toEqual([{ query: "pal", ok: true, results: [result("pal")] }]);
  });

  it("drops an answer that comes after a newer question, in whichever order they arrive", async () => {
    const host = heldHost();
    const answers: string[] = [];
    const runner = searchRunner(host.ask, (a) => answers.push(a.query), 10);
    runner.ask("palm");
    await vi.advanceTimersByTimeAsync(10);
    runner.ask("palms");
    await vi.advanceTimersByTimeAsync(10);
    host.answer("palms");
    host.answer("palm");
    await vi.runAllTimersAsync();
    expect(answers).toEqual(["palms"]);

    // Emptied field, or the runner stopped: what was on its way is dropped too.
    runner.ask("date");
    await vi.advanceTimersByTimeAsync(10);
    runner.ask("   ");
    host.answer("date");
    runner.ask("tree");
    runner.stop();
    await vi.runAllTimersAsync();
    expect(answers).toEqual(["palms"]);
    expect(host.pending.has("tree")).toBe(false);
  });
});
