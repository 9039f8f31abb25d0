import { fileURLToPath } from "node:url";

// Origin of the web-font service whose style sheet loads the fonts; the only place
// it is set. The host's security policy must admit it (and its font-file origin).
const fontStyleOrigin = process.env.NAKHLORA_FONT_STYLE_ORIGIN || "https://fonts.googleapis.com";

// Referenced by absolute path: the bundler resolves plugin names from its own folder.
const webFonts = fileURLToPath(new URL("./postcss/web-fonts.cjs", import.meta.url));

export default {
  plugins: {
    [webFonts]: { origin: fontStyleOrigin },
    "@tailwindcss/postcss": {},
  },
};
