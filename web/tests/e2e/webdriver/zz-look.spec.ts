import { test, expect } from "./fixtures";
import { signInThroughStore, storeAct } from "./workspace";

const REPLY = [
  "## خطوات التثبيت:",
  "",
  "React مكتبة لبناء الواجهات. ثبّت الإصدار `2.50.1` ثم زر https://example.com/docs للتفاصيل.",
  "",
  "1. نزّل الحزمة إلى `/usr/local/lib`",
  "2. شغّل الأمر:",
  "",
  "   ```bash",
  "   npm install react@19",
  "   ```",
  "   - خطوة فرعية أولى",
  "   - خطوة فرعية ثانية",
  "",
  "| الأداة | الوصف | الحجم |",
  "|---|---|---|",
  "| React | مكتبة واجهات | 6 KB |",
  "| Vite | أداة بناء | 12 MB |",
  "",
  "المساحة \\(A = \\pi r^2\\) تقريبا، والمعادلة:",
  "",
  "$$",
  "\\int_0^1 x^2\\,dx = \\frac{1}{3}",
  "$$",
  "",
  "And one English paragraph with an Arabic word, مرحبا, stays left to right.",
].join("\n");

for (const language of ["en", "ar"]) {
  test(`look ${language}`, async ({ host }) => {
    await signInThroughStore(host);
    await storeAct(host, "setLanguage", language);
    const id = await storeAct(host, "createConversation");
    await storeAct(host, "addMessage", id, "user", "كيف أثبّت React؟");
    await storeAct(host, "addMessage", id, "assistant", REPLY);
    await host.waitFor(() => host.run(() => document.querySelector(".katex") !== null), { message: "math" });
    const fonts = await host.run(async () => {
      await document.fonts.ready;
      return [...document.fonts].filter((f) => f.family.includes("KaTeX") && f.status !== "unloaded").map((f) => `${f.family}:${f.status}`);
    });
    console.log(language, "KaTeX fonts loaded:", JSON.stringify(fonts));
    const fetched = await host.run(() => performance.getEntriesByType("resource").map((e) => e.name).filter((n) => n.includes("KaTeX")));
    console.log(language, "font files fetched", JSON.stringify(fetched));
    await new Promise((r) => setTimeout(r, 1500));
    await host.screenshotScreen(`/tmp/h36-look-${language}.png`);
    expect(fonts.length).toBeGreaterThan(0);
  });
}
