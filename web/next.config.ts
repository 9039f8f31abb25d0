import type { NextConfig } from "next";

const config: NextConfig = {
  output: "export",
  // The host serves "/auth" from "/auth.html"; no trailing-slash folders.
  trailingSlash: false,
  images: { unoptimized: true },
  reactStrictMode: true,
  poweredByHeader: false,
};

export default config;
