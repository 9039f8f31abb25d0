// The download page: its texts in both languages, the installer download, and the way back.
import { readFile } from "node:fs/promises";
import { expect, test } from "./fixtures";
import { AuthPage } from "./pages/AuthPage";
import { columns, DownloadPage } from "./pages/SitePages";
import { carriedInstaller, INSTALLER_NAME, INSTALLER_URL } from "./support/installer";
import { LANGUAGES } from "./support/languages";

const SELLING_POINTS = {
  en: [
    ["Lightning Fast", "Native desktop performance with instant responses"],
    ["Secure & Private", "End-to-end encryption for all your conversations"],
    ["Arabic & English", "Full bilingual support with RTL layout"],
    ["AI Powered", "Advanced AI capabilities for coding, writing & analysis"],
  ],
  ar: [
    ["سريع البرق", "أداء سطح مكتب أصلي مع استجابات فورية"],
    ["آمن وخاص", "تشفير شامل لجميع محادثاتك"],
    ["عربي وإنجليزي", "دعم كامل للغتين مع تخطيط من اليمين لليسار"],
    ["مدعوم بالذكاء الاصطناعي", "قدرات ذكاء اصطناعي متقدمة للبرمجة والكتابة والتحليل"],
  ],
};

const REQUIREMENTS = {
  en: ["OS: Windows 10/11 (64-bit)", "Processor: Intel/AMD 64-bit", "RAM: 4 GB", "Disk Space: ~150 MB"],
  ar: ["نظام التشغيل: Windows 10/11 (64-bit)", "المعالج: Intel/AMD 64-bit", "الذاكرة: 4 GB", "المساحة: ~150 MB"],
};

const PAGE_TEXTS = {
  en: { back: "Back", requirements: "System Requirements" },
  ar: { back: "العودة", requirements: "متطلبات النظام" },
};

for (const lang of LANGUAGES) {
  test(`[${lang.code}] texts, selling points and requirement labels follow the language; values do not`, async ({
    page,
    store,
  }) => {
    const download = new DownloadPage(page);
    await download.goto();
    await store.setLanguage(lang.code);
    const { t } = lang;
    await expect(download.root).toHaveAttribute("dir", lang.dir);

    await expect(download.root.getByRole("heading", { level: 1 })).toHaveText(t.downloadApp);
    await expect(download.root).toContainText(t.downloadDesc);
    await expect(download.root).toContainText(t.downloadSize);
    await expect(download.root.locator("header")).toContainText(t.appName);
    await expect(download.installer).toHaveText(t.downloadWindows);
    await expect(download.back(PAGE_TEXTS[lang.code].back)).toBeVisible();

    for (const [index, [title, description]] of SELLING_POINTS[lang.code].entries()) {
      await expect(download.sellingPoints.nth(index).getByRole("heading")).toHaveText(title);
      await expect(download.sellingPoints.nth(index)).toContainText(description);
    }
    await expect(download.sellingPoints).toHaveCount(4);
    await expect(download.requirements.getByRole("heading")).toHaveText(PAGE_TEXTS[lang.code].requirements);
    await expect(download.requirementRows).toHaveText(REQUIREMENTS[lang.code]);

    // The back link stands at the leading edge of the header.
    const [back, header] = [await download.back(PAGE_TEXTS[lang.code].back).boundingBox(), await download.root.locator("header").boundingBox()];
    const atStart = lang.dir === "ltr" ? back!.x < header!.width / 2 : back!.x > header!.width / 2;
    expect(atStart).toBe(true);
  });
}

test("reached by a full load the page shows English in the dark theme", async ({ page }) => {
  const download = new DownloadPage(page);
  await download.goto();
  await expect(page.locator("html")).toHaveClass(/\bdark\b/);
  await expect(page.locator("html")).toHaveAttribute("lang", "en");
  await expect(download.root).toHaveAttribute("dir", "ltr");
  await expect(download.root).toHaveCSS("background-color", "rgb(11, 15, 25)");
  await expect(download.installer).toHaveText("Download for Windows");
  await expect(download.root.getByTestId("logo").first()).toHaveAttribute("src", "/DARK_LOGO.png");
});

test("the installer link downloads the carried installer under its own name, and the page stays", async ({ page, request }) => {
  const download = new DownloadPage(page);
  await download.goto();
  await expect(download.installer).toHaveAttribute("href", "/Nakhlora AI_1.0.0_x64-setup.exe");
  await expect(download.installer).toHaveAttribute("download", "");
  await page.evaluate(() => ((window as unknown as { marker: string }).marker = "same document"));
  const before = await download.root.innerText();

  const [file] = await Promise.all([page.waitForEvent("download"), download.installer.click()]);
  expect(file.suggestedFilename()).toBe(INSTALLER_NAME);
  expect(new URL(file.url()).pathname).toBe(INSTALLER_URL);
  const saved = await readFile(await file.path());
  const expected = await carriedInstaller();
  expect(saved.length).toBe(expected.length);
  expect(saved.equals(expected)).toBe(true);
  // And the same bytes as the bundle serves at that address.
  expect((await (await request.get(INSTALLER_URL)).body()).equals(expected)).toBe(true);

  await expect(page).toHaveURL(/\/download$/);
  expect(await page.evaluate(() => (window as unknown as { marker?: string }).marker)).toBe("same document");
  expect(await download.root.innerText()).toBe(before);
});

test("Back leads to / and, with nobody signed in, on to /auth", async ({ page }) => {
  const download = new DownloadPage(page);
  await download.goto();
  await download.back("Back").click();
  await expect(page).toHaveURL(/\/auth$/);
  await expect(new AuthPage(page).root).toBeVisible();
});

const LAYOUTS = [
  { width: 1280, sellingPoints: 2, requirements: 2 },
  { width: 767, sellingPoints: 2, requirements: 1 },
  { width: 639, sellingPoints: 1, requirements: 1 },
];

for (const { width, sellingPoints, requirements } of LAYOUTS) {
  test(`at ${width} px the selling points take ${sellingPoints} column(s) and the requirements ${requirements}`, async ({ page }) => {
    await page.setViewportSize({ width, height: 800 });
    const download = new DownloadPage(page);
    await download.goto();
    expect((await columns(download.sellingPoints)).count).toBe(sellingPoints);
    expect((await columns(download.requirementRows)).count).toBe(requirements);
  });
}
