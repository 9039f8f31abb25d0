import type { NextConfig } from "next";

const config: NextConfig = {
  output: "export",
  // The host serves "/auth" from "/auth.html"; no trailing-slash folders.
  trailingSlash: false,
  images: { unoptimized: true },
  reactStrictMode: true,
  poweredByHeader: false,
  // The page build checks the pages; the tests are checked by `npm run typecheck`.
  typescript: { tsconfigPath: "tsconfig.build.json" },
  experimental: {
    // Every build starts cold: the persistent cache does not notice build settings
    // read from the environment (the web-font origin in postcss.config.mjs) and would
    // hand back a stale style sheet; the pages are compiled into the host, so a
    // build must depend on its inputs only.
    turbopackFileSystemCacheForBuild: false,
  },
};

export default config;
