import { describe, expect, it } from "vitest";
import { blockCode, codeLanguage, safeUrl } from "@/lib/markdown";

describe("code blocks", () => {
  it.each([
    ["language-python", "python"],
    ["language-py", "py"],
    ["language-shell-session", "shell"],
    ["language-f#", "f"],
    ["language-c++", "c"],
    ["language-objective_c2", "objective_c2"],
    ["language-Python", "Python"],
    ["language--x", null],
    ["language-", null],
    ["", null],
    [undefined, null],
  ])("class %j names the language %j", (className, language) => {
    expect(codeLanguage(className)).toBe(language);
  });

  it.each([
    ["print(1)\n", "print(1)"],
    ["a\n\n", "a\n"],
    ["a\r\nb\n", "a\r\nb"],
    ["no break", "no break"],
    ["\n", ""],
    ["", ""],
  ])("the block text %j holds the code %j", (text, code) => {
    expect(blockCode(text)).toBe(code);
  });
});

describe("link and image addresses", () => {
  it.each([
    "https://example.com/a?b=c#d",
    "HTTP://EXAMPLE.COM",
    "HtTpS://example.com",
    "mailto:someone@example.com",
    "irc://irc.example.net/chan",
    "ircs://irc.example.net/chan",
    "xmpp:someone@example.com",
    "/relative/path",
    "relative/path",
    "../up",
    "#anchor",
    "?query=1",
    "",
    // The colon comes after a path, query or fragment: still relative.
    "a/b:c",
    "a?b:c",
    "a#b:c",
  ])("keeps %j", (url) => {
    expect(safeUrl(url)).toBe(url);
  });

  it.each([
    "javascript:alert(1)",
    "JaVaScRiPt:alert(1)",
    "java\tscript:alert(1)",
    " javascript:alert(1)",
    "\u0001javascript:alert(1)",
    "data:text/html,<script>alert(1)</script>",
    "vbscript:msgbox(1)",
    "tel:5551234",
    "ftp://files.example.com",
    "file:///etc/passwd",
    "nakhlora://app/",
  ])("empties %j", (url) => {
    expect(safeUrl(url)).toBe("");
  });
});
