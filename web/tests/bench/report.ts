/** Prints one benchmark figure on a line of its own, the way `make bench` shows them. */
export function report(name: string, value: number, unit: string, note = ""): void {
  const figure = Number.isInteger(value) ? String(value) : value.toFixed(2);
  console.log(`bench: ${name}: ${figure} ${unit}${note ? ` (${note})` : ""}`);
}

/** Median of a list of samples. */
export function median(samples: readonly number[]): number {
  const sorted = [...samples].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}
