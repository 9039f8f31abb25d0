import { describe, expect, it } from "vitest";
import { ar, en, translate, translatorFor } from "@/i18n";

describe("text table", () => {
  it("has the same keys in both languages and no empty text", () => {
    expect(Object.keys(ar).sort()).toEqual(Object.keys(en).sort());
    for (const [lang, table] of Object.entries({ en, ar })) {
      for (const [key, text] of Object.entries(table)) {
        expect(text.trim(), `${lang}.${key}`).not.toBe("");
      }
    }
  });

  it("keeps the product name's Latin letters in Arabic and lists the tech stack on one line", () => {
    expect(ar.appName).toBe("نخلورا AI");
    expect(ar.poweredBy).toBe("Llama");
    expect(ar.techStack).toBe(en.techStack);
    expect(en.techStack).toMatch(/^[^\n]+( • [^\n•]+)+$/);
  });

  it.each([
    ["goodAfternoon", "goodEvening"],
    ["email", "emailAddress"],
    ["shiftEnterNewLine", "newLine"],
    ["newChat", "newChatShort"],
  ] as const)("Arabic shares one text for %s and %s, English does not", (a, b) => {
    expect(ar[a]).toBe(ar[b]);
    expect(en[a]).not.toBe(en[b]);
  });
});

describe("translate", () => {
  it.each([
    ["ar", "appName", "نخلورا AI"],
    ["en", "appName", "Nakhlora AI"],
    ["fr", "login", "Log In"], // unknown language: English
    ["ar", "noSuchKey", "noSuchKey"], // in neither map: the key
    ["en", "constructor", "constructor"], // never a property inherited by the maps
    ["__proto__", "login", "Log In"],
  ])("%s / %s gives %j", (lang, key, text) => {
    expect(translate(lang, key)).toBe(text);
  });

  it("falls back to English for a missing or empty text, then to the key", () => {
    const table = { en: { a: "A", b: "B", c: "" }, ar: { a: "", c: "" } };
    expect(translate("ar", "a", table)).toBe("A");
    expect(translate("ar", "b", table)).toBe("B");
    expect(translate("ar", "c", table)).toBe("c");
  });
});

describe("translatorFor", () => {
  it("gives the language, its direction and a stable t", () => {
    const arabic = translatorFor("ar");
    expect(arabic).toMatchObject({ lang: "ar", isRTL: true });
    expect(arabic.t("settings")).toBe("الإعدادات");
    expect(translatorFor("ar").t).toBe(arabic.t);
    expect(translatorFor("en")).toMatchObject({ lang: "en", isRTL: false });
    expect(translatorFor("en").t("settings")).toBe("Settings");
  });
});
