import { cn } from "@/lib/utils";

type Placement = "quarter" | "third" | "edges";

// Where the two circles stand: "quarter" and "third" reach past the left and the right
// edge at that distance from the top and the bottom; "edges" touch the top and the bottom
// edge, a quarter of the width in from the left and from the right.
const PLACEMENTS: Record<Placement, [string, string]> = {
  quarter: ["-left-32 top-1/4", "-right-32 bottom-1/4"],
  third: ["-left-32 top-1/3", "-right-32 bottom-1/3"],
  edges: ["left-1/4 top-0", "right-1/4 bottom-0"],
};

interface PageDecorationProps {
  from: Placement;
  /** Width and height classes of each circle. */
  size?: string;
  /** Fixed to the window rather than covering the page that holds it. */
  fixed?: boolean;
}

/** Two large, faint, blurred brand circles behind a page's content. */
export function PageDecoration({ from, size = "h-96 w-96", fixed = false }: PageDecorationProps) {
  const [first, second] = PLACEMENTS[from];
  return (
    <div
      aria-hidden
      data-testid="page-decoration"
      className={cn("pointer-events-none inset-0 overflow-hidden", fixed ? "fixed" : "absolute")}
    >
      <div className={cn("absolute rounded-full bg-brand-secondary/5 blur-[64px]", size, first)} />
      <div className={cn("absolute rounded-full bg-brand-accent/5 blur-[64px]", size, second)} />
    </div>
  );
}
