import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

/** Milliseconds since 1970, "-", then up to seven random base-36 digits. */
export function generateId(): string {
  return `${Date.now()}-${Math.random().toString(36).slice(2, 9)}`;
}

/** Joins class inputs; among Tailwind classes that set the same property, the last wins. */
export function cn(...inputs: ClassValue[]): string {
  return twMerge(clsx(inputs));
}

const timeFormat = new Intl.DateTimeFormat("en-US", {
  hour: "numeric",
  minute: "2-digit",
  hour12: true,
});

/** Local time on the English 12-hour clock, e.g. "3:07 PM". */
export function formatTime(date: Date): string {
  return timeFormat.format(date);
}

export type DateGroup = "Today" | "Yesterday" | "This Week" | "This Month" | "Older";

const DAY_MS = 86_400_000;

/**
 * Sidebar heading for a date, by whole 24-hour periods before now (not calendar
 * days). A date in the future counts as "This Week".
 */
export function getDateGroup(date: Date): DateGroup {
  const days = Math.floor((Date.now() - date.getTime()) / DAY_MS);
  if (days === 0) return "Today";
  if (days === 1) return "Yesterday";
  if (days < 7) return "This Week";
  if (days < 30) return "This Month";
  return "Older";
}
