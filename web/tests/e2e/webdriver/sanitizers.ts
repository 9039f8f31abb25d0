/**
 * The program the WebDriver tests drive may be built with AddressSanitizer and
 * UndefinedBehaviorSanitizer (make test-webdriver runs the suite against such a build). Their
 * reports go to files in the test's folder, so that a finding fails the test that caused it
 * whatever the driver does with the program's output; leaks are checked when the program ends
 * through its own shutdown. The settings below are harmless for a program built without them.
 */
import { existsSync } from "node:fs";
import { readdir, readFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
export const LEAK_SUPPRESSIONS = path.resolve(here, "../../../../host/tests/lsan.supp");

const PREFIX = "sanitizer";

export function sanitizerEnv(dir: string): Record<string, string> {
  const log = path.join(dir, PREFIX);
  return {
    ASAN_OPTIONS: `log_path=${log}:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1`,
    LSAN_OPTIONS: `suppressions=${LEAK_SUPPRESSIONS}:print_suppressions=0`,
    UBSAN_OPTIONS: `log_path=${log}:print_stacktrace=1:halt_on_error=1`,
  };
}

/** The reports the sanitizers wrote in `dir`, one text per process that wrote one. */
export async function sanitizerReports(dir: string): Promise<string[]> {
  if (!existsSync(dir)) return [];
  const files = (await readdir(dir)).filter((name) => name.startsWith(`${PREFIX}.`));
  return Promise.all(files.map((name) => readFile(path.join(dir, name), "utf8")));
}
