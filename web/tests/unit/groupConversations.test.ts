import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { firstConversations, groupConversations } from "@/lib/groupConversations";
import type { Conversation } from "@/store";

const NOW = new Date(2026, 0, 5, 10, 0);
const HOUR = 3_600_000;
const DAY = 24 * HOUR;

/** A conversation last changed `ago` milliseconds before NOW. */
const conv = (id: string, title: string, ago: number): Conversation => ({
  id,
  title,
  messages: [],
  createdAt: new Date(NOW.getTime() - ago),
  updatedAt: new Date(NOW.getTime() - ago),
});

const shape = (list: Conversation[], query = "") =>
  groupConversations(list, query).map((g) => [g.label, g.conversations.map((c) => c.id)]);

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
});
afterEach(() => vi.useRealTimers());

describe("groupConversations", () => {
  it("orders groups by their first member in list order, not by age", () => {
    // A, created 30 h ago and untouched, is listed above B, older but changed an hour ago.
    const list = [conv("a", "A", 30 * HOUR), conv("b", "B", HOUR), conv("c", "C", 40 * DAY), conv("d", "D", 2 * HOUR)];
    expect(shape(list)).toEqual([
      ["Yesterday", ["a"]],
      ["Today", ["b", "d"]],
      ["Older", ["c"]],
    ]);
  });

  it("keeps 23:00 of the day before under Today at 10:00", () => {
    expect(shape([conv("late", "Late", 11 * HOUR)])).toEqual([["Today", ["late"]]]);
  });

  it.each([
    ["chat in capitals", "CHAT", ["new"]],
    ["an untrimmed trailing space", "chat ", []],
    ["an empty search", "", ["new", "plan"]],
    ["a word inside a title", "PLAN", ["plan"]],
  ])("filters titles case-insensitively: %s", (_, query, ids) => {
    const list = [conv("new", "New Chat", HOUR), conv("plan", "Trip planning", HOUR)];
    expect(groupConversations(list, query).flatMap((g) => g.conversations.map((c) => c.id))).toEqual(ids);
  });

  it("gives no group when nothing matches", () => {
    expect(groupConversations([conv("a", "Alpha", HOUR)], "zeta")).toEqual([]);
  });
});

describe("firstConversations", () => {
  // Today: a, b; Yesterday: c; Older: d, e.
  const groups = () =>
    groupConversations(
      [conv("a", "A", HOUR), conv("b", "B", HOUR), conv("c", "C", 30 * HOUR), conv("d", "D", 40 * DAY), conv("e", "E", 41 * DAY)],
      "",
    );

  it.each([
    [0, []],
    [1, [["Today", ["a"]]]],
    [2, [["Today", ["a", "b"]]]],
    [4, [["Today", ["a", "b"]], ["Yesterday", ["c"]], ["Older", ["d"]]]],
    [99, [["Today", ["a", "b"]], ["Yesterday", ["c"]], ["Older", ["d", "e"]]]],
  ])("keeps the first %i in their groups", (limit, shape) => {
    expect(firstConversations(groups(), limit).map((g) => [g.label, g.conversations.map((c) => c.id)])).toEqual(shape);
  });
});
