import { readdir, readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import path from "node:path";
import { describe, expect, it, vi } from "vitest";
import { grammarLoader, loadedGrammar, loadGrammar, onGrammarLoaded } from "@/lib/grammars";

// The Kotlin grammar's fetch fails as often as a test says, as when the bundle cannot be read.
const kotlinFailures = vi.hoisted(() => ({ left: 0 }));
vi.mock("react-syntax-highlighter/dist/esm/async-languages/prism", async (importOriginal) => {
  type Loader = (register: (name: string, grammar: unknown) => void) => Promise<void>;
  const loaders = (await importOriginal<{ default: Record<string, Loader> }>()).default;
  const kotlin: Loader = (register) =>
    kotlinFailures.left-- > 0 ? Promise.reject(new Error("fetch failed")) : loaders.kotlin(register);
  return { default: { ...loaders, kotlin } };
});

// Every short name a grammar of the set declares, as "alias -> the grammar's own name".
async function declaredAliases(): Promise<Map<string, string>> {
  const folder = path.join(path.dirname(createRequire(import.meta.url).resolve("refractor/core")), "..", "lang");
  const aliases = new Map<string, string>();
  for (const file of (await readdir(folder)).filter((name) => name.endsWith(".js"))) {
    const source = await readFile(path.join(folder, file), "utf8");
    const [, grammar, list] = /^\$?(\w+)\.aliases = (\[[^\]]*\])/m.exec(source) ?? [];
    for (const alias of JSON.parse(list.replaceAll("'", '"')) as string[]) aliases.set(alias, grammar);
  }
  return aliases;
}

describe("grammar names", () => {
  it("knows every alias a fence can name (letters, digits, underscores) that the grammars declare", async () => {
    const declared = await declaredAliases();
    expect(declared.size).toBeGreaterThan(90);
    for (const [alias, grammar] of declared) {
      expect(grammarLoader(alias), alias).toBe(/^\w+$/.test(alias) ? grammar : null);
    }
  });

  it.each([
    ["python", "python"],
    ["py", "python"],
    ["js", "javascript"],
    ["ts", "typescript"],
    ["sh", "bash"],
    ["shell", "bash"],
    ["yml", "yaml"],
    ["md", "markdown"],
    ["html", "markup"],
    ["xml", "markup"],
    ["svg", "markup"],
    ["f", null],
    ["madeuplang", null],
    ["Python", null],
    ["text", null],
    ["constructor", null],
    ["__proto__", null],
    ["toString", null],
  ])("%j is the grammar %j", (name, grammar) => {
    expect(grammarLoader(name)).toBe(grammar);
  });
});

describe("loading grammars", () => {
  it("fetches a grammar once, under the name it registers, and tells the listeners", async () => {
    let calls = 0;
    const stop = onGrammarLoaded(() => calls++);
    expect(loadedGrammar("vb")).toBeUndefined();
    const [first, second] = await Promise.all([loadGrammar("vb"), loadGrammar("visualBasic")]);
    stop();
    expect(first).toBe("visual-basic");
    expect(second).toBe("visual-basic");
    expect(calls).toBe(1);
    expect(loadedGrammar("vba")).toBe("visual-basic");
    expect(await loadGrammar("py")).toBe("python");
    expect(calls).toBe(1);
  });

  it("tries a grammar whose fetch failed again on its next use", async () => {
    kotlinFailures.left = 1;
    let calls = 0;
    const stop = onGrammarLoaded(() => calls++);
    expect(await loadGrammar("kt")).toBeNull();
    expect(loadedGrammar("kotlin")).toBeUndefined();
    expect(await loadGrammar("kotlin")).toBe("kotlin");
    stop();
    expect(loadedGrammar("kt")).toBe("kotlin");
    expect(calls).toBe(1);
  });

  it("resolves a name without a grammar to null and keeps it unloaded", async () => {
    expect(await loadGrammar("madeuplang")).toBeNull();
    expect(await loadGrammar("constructor")).toBeNull();
    expect(loadedGrammar("madeuplang")).toBeUndefined();
  });
});
