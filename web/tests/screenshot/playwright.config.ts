import { defineConfig } from "@playwright/test";
import soak from "../soak/playwright.config";

// The software centres' screenshot, taken from the real host the way the soak drives it
// (make screenshot).
export default defineConfig({ ...soak, testDir: ".", timeout: 120_000, outputDir: "../../test-results/screenshot" });
