import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cn, formatTime, generateId, getDateGroup } from "@/lib/utils";

describe("generateId", () => {
  afterEach(() => vi.restoreAllMocks());

  it("is the millisecond time, a dash and seven base-36 digits", () => {
    vi.spyOn(Date, "now").mockReturnValue(1767605400123);
    expect(generateId()).toMatch(/^1767605400123-[0-9a-z]{7}$/);
  });

  it("shortens the random part when the fraction has fewer digits", () => {
    vi.spyOn(Math, "random").mockReturnValue(0.5); // "0.i" in base 36
    expect(generateId()).toMatch(/^\d{13}-i$/);
  });

  it("differs within one millisecond", () => {
    vi.spyOn(Date, "now").mockReturnValue(1767605400123);
    const ids = new Set(Array.from({ length: 1000 }, generateId));
    expect(ids.size).toBe(1000);
  });
});

describe("cn", () => {
  it("keeps the last of conflicting utilities across skipped inputs", () => {
    expect(cn("px-2", false, "px-4")).toBe("px-4");
    expect(cn("pl-2", null, undefined, "", "pl-6")).toBe("pl-6");
  });

  it("flattens lists and maps, and keeps unrelated classes in order", () => {
    expect(cn("a", ["b", ["c", { d: true, e: false }]], "text-red-500 hover:text-red-500", "text-white")).toBe(
      "a b c d hover:text-red-500 text-white",
    );
  });
});

describe("formatTime", () => {
  it.each([
    [0, 5, "12:05 AM"],
    [13, 0, "1:00 PM"],
    [15, 7, "3:07 PM"],
    [12, 30, "12:30 PM"],
  ])("%d:%d local is %s", (hours, minutes, expected) => {
    // The engine may put a narrow no-break space before the day period.
    expect(formatTime(new Date(2026, 0, 5, hours, minutes)).replace(/\s/u, " ")).toBe(expected);
  });
});

describe("getDateGroup", () => {
  const NOW = new Date(2026, 0, 5, 0, 30); // half past midnight: the previous calendar day is close
  const MIN = 60_000;
  const HOUR = 60 * MIN;
  const DAY = 24 * HOUR;

  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(NOW);
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    ["now", 0, "Today"],
    ["23 h 59 min ago (the day before on the calendar)", 23 * HOUR + 59 * MIN, "Today"],
    ["exactly 24 h ago", DAY, "Yesterday"],
    ["47 h 59 min ago", 2 * DAY - MIN, "Yesterday"],
    ["exactly 2 days ago", 2 * DAY, "This Week"],
    ["6 days 23 h ago", 6 * DAY + 23 * HOUR, "This Week"],
    ["exactly 7 days ago", 7 * DAY, "This Month"],
    ["29 days 23 h ago", 29 * DAY + 23 * HOUR, "This Month"],
    ["exactly 30 days ago", 30 * DAY, "Older"],
    ["a year ago", 365 * DAY, "Older"],
    ["one minute in the future", -MIN, "This Week"],
  ])("%s is %s", (_, ago, group) => {
    expect(getDateGroup(new Date(NOW.getTime() - ago))).toBe(group);
  });
});
