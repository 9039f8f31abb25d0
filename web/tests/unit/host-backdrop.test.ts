// The host's window shows a backdrop of its own until the page paints; it must be the pages'
// dark background (their default theme), or every start would flash another colour.
import { readFileSync } from "node:fs";
import { expect, it } from "vitest";

const read = (path: string) => readFileSync(new URL(path, import.meta.url), "utf8");

it("the host's window backdrop is the dark theme's background", () => {
  const darkBackground = /\.dark\s*\{[^}]*--background:\s*(#[0-9a-f]+);/i.exec(read("../../styles/globals.css"))?.[1];
  const backdrop = /std::string_view background = "(#[0-9a-f]+)";/i.exec(read("../../../host/core/config.hpp"))?.[1];
  expect(darkBackground).toBeDefined();
  expect(backdrop?.toLowerCase()).toBe(darkBackground?.toLowerCase());
});
