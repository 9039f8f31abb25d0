// Highlighting grammars, fetched one language at a time the first time a block names it.
import loaders from "react-syntax-highlighter/dist/esm/async-languages/prism";
import Highlighter from "react-syntax-highlighter/dist/esm/prism-async-light";

// The short names the grammars also answer to (each grammar's own aliases), as the loader
// table knows only the grammars' own names.
const ALIASES = new Map(Object.entries({
  adoc: "asciidoc", art: "arturo", atom: "markup", avdl: "avroIdl", avs: "avisynth",
  cfc: "cfscript", cilk: "cilkcpp", coffee: "coffeescript", conc: "concurnas", context: "latex",
  cs: "csharp", dockerfile: "docker", dotnet: "csharp", elisp: "lisp", emacs: "lisp", eta: "ejs",
  g4: "antlr4", gamemakerlanguage: "gml", gawk: "awk", gitignore: "ignore", gni: "gn", gv: "dot",
  hbs: "handlebars", hgignore: "ignore", hs: "haskell", html: "markup", idr: "idris",
  ino: "arduino", jinja2: "django", js: "javascript", kt: "kotlin", kts: "kotlin", kum: "kumir",
  ld: "linkerScript", ly: "lilypond", mathematica: "wolfram", mathml: "markup", md: "markdown",
  moon: "moonscript", mscript: "powerquery", mustache: "handlebars", n4jsd: "n4js",
  nani: "naniscript", nb: "wolfram", npmignore: "ignore", objc: "objectivec",
  objectpascal: "pascal", oscript: "bsl", pbfasm: "purebasic", pcode: "peoplecode",
  plantuml: "plantUml", po: "gettext", pq: "powerquery", purs: "purescript", px: "pcaxis",
  py: "python", qasm: "openqasm", qs: "qsharp", razor: "cshtml", rb: "ruby", rbnf: "bnf",
  res: "rescript", rkt: "racket", robot: "robotframework", rpy: "renpy", rq: "sparql",
  rss: "markup", sclang: "supercollider", sh: "bash", shell: "bash", shellsession: "shellSession",
  shortcode: "bbcode", sln: "solutionFile", smlnj: "sml", sol: "solidity", ssml: "markup",
  svg: "markup", t4: "t4Cs", tex: "latex", trickle: "tremor", trig: "turtle", troy: "tremor",
  ts: "typescript", tsconfig: "typoscript", uc: "unrealscript", url: "uri",
  uscript: "unrealscript", vb: "visualBasic", vba: "visualBasic", webidl: "webIdl",
  webmanifest: "json", wl: "wolfram", xeoracube: "xeora", xls: "excelFormula",
  xlsx: "excelFormula", xml: "markup", yml: "yaml",
}));

/** The loader of the grammar a language name denotes, as written; null when there is none. */
export function grammarLoader(language: string): string | null {
  const key = ALIASES.get(language) ?? language;
  // Own keys only: "constructor" or "toString" name no grammar.
  return Object.hasOwn(loaders, key) ? key : null;
}

// Loader key -> the name the highlighter knows the grammar by once it is registered (the
// grammar's own, which for some differs from the key: "visualBasic" registers "visual-basic").
const registered = new Map<string, string>();
const loading = new Map<string, Promise<string | null>>();
const listeners = new Set<() => void>();

/** The highlighter's name for the language's grammar once it has arrived, else undefined. */
export function loadedGrammar(language: string): string | undefined {
  const key = grammarLoader(language);
  return key === null ? undefined : registered.get(key);
}

/**
 * Fetches and registers the language's grammar (once per grammar) and tells the listeners;
 * resolves to the highlighter's name for it, or null for a language without a grammar or
 * one whose grammar could not be fetched (its code stays plain, and the next use of the
 * language tries again).
 */
export function loadGrammar(language: string): Promise<string | null> {
  const key = grammarLoader(language);
  if (key === null) return Promise.resolve(null);
  let pending = loading.get(key);
  if (pending === undefined) {
    let name: string | null = null;
    pending = loaders[key]((_, grammar) => {
      Highlighter.registerLanguage(grammar.displayName, grammar);
      name = grammar.displayName;
    }).then(
      () => {
        if (name !== null) registered.set(key, name);
        listeners.forEach((listener) => listener());
        return name;
      },
      () => {
        loading.delete(key);
        return null;
      },
    );
    loading.set(key, pending);
  }
  return pending;
}

/** Calls the listener whenever another grammar has arrived; returns the unsubscriber. */
export function onGrammarLoaded(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
