// KaTeX's copy handler: importing it makes a copied formula give its TeX source.
declare module "katex/contrib/copy-tex";
