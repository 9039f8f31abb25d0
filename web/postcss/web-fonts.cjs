// Turns `@web-fonts "<path and query>";` into an @import of the web-font service's
// style sheet. The service's origin is a build setting, so the style sheet names
// only the families it needs and the build never fetches a font itself.
// The import is run in `Once` so it happens before Tailwind processes the sheet.
const plugin = ({ origin } = {}) => {
  const base = new URL(origin);
  if (base.protocol !== "https:" && base.protocol !== "http:") {
    throw new Error(`web-fonts: origin must be http(s), got ${origin}`);
  }
  return {
    postcssPlugin: "web-fonts",
    Once(root) {
      root.walkAtRules("web-fonts", (rule) => {
        const path = rule.params.trim().replace(/^["']|["']$/g, "");
        const url = new URL(path, base.origin);
        rule.replaceWith(rule.clone({ name: "import", params: `url(${JSON.stringify(url.href)})` }));
      });
    },
  };
};
plugin.postcss = true;
module.exports = plugin;
