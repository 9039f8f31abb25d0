import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

export default defineConfig({
  resolve: {
    alias: { "@": fileURLToPath(new URL("./", import.meta.url)) },
  },
  test: {
    include: ["tests/unit/**/*.test.ts"],
    environment: "node",
    // A zone away from UTC (and without daylight saving) so local-time and UTC
    // handling cannot be confused by accident.
    env: { TZ: "Asia/Riyadh" },
  },
});
