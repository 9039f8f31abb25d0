// The highlighter's table of grammar loaders, one per grammar, each fetching its grammar on
// first call and handing it to the registration function.
declare module "react-syntax-highlighter/dist/esm/async-languages/prism" {
  type Register = (name: string, grammar: { displayName: string }) => void;
  const loaders: Record<string, (register: Register) => Promise<void>>;
  export default loaders;
}

// The highlighter's style builder: a token's inline style from its classes and a style sheet.
declare module "react-syntax-highlighter/dist/esm/create-element" {
  export function createStyleObject(
    classNames: string[],
    elementStyle: React.CSSProperties,
    stylesheet: Record<string, React.CSSProperties>,
  ): React.CSSProperties;
}
