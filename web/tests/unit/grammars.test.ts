import { readdir, readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { grammarLoader, loadedGrammar, loadGrammar, onGrammarLoaded } from "@/lib/grammars";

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

  it("resolves a name without a grammar to null and keeps it unloaded", async () => {
    expect(await loadGrammar("madeuplang")).toBeNull();
    expect(await loadGrammar("constructor")).toBeNull();
    expect(loadedGrammar("madeuplang")).toBeUndefined();
  });
});
