// The fake OpenAI-compatible server (build/fake-model-server) for tests of connected replies:
// started by a test, told how to misbehave, and asked what it was sent.
import type { ChildProcess } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { test as base } from "./fixtures";
import { BUILD_DIR, type Host } from "./harness";
import { firstLine, start, stop } from "./processes";

export const FAKE_MODEL_SERVER = path.join(BUILD_DIR, "fake-model-server");
const TEST_DATA = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../../../host/tests/data");

export interface LoggedRequest {
  method: string;
  path: string;
  body: string;
  authorization: string | null;
  completed: boolean;
  hung_up: boolean;
}

export interface ChatRequest extends LoggedRequest {
  model: string;
  messages: { role: string; content: string }[];
}

export class ModelServer {
  private constructor(
    private readonly process: ChildProcess,
    readonly url: string,
  ) {}

  /** With `tls`, it speaks HTTPS with a self-signed certificate and takes no control requests. */
  static async start({ tls = false } = {}): Promise<ModelServer> {
    const args = tls ? ["--tls", path.join(TEST_DATA, "self-signed-cert.pem"), path.join(TEST_DATA, "self-signed-key.pem")] : [];
    const child = start(FAKE_MODEL_SERVER, args, process.env);
    try {
      const port = await firstLine(child, "the fake model server");
      return new ModelServer(child, `${tls ? "https" : "http"}://127.0.0.1:${port}`);
    } catch (error) {
      await stop(child);
      throw error;
    }
  }

  /** How the next replies behave ("echo", "pings", "401", "redirect-302", …) and the settings they use. */
  async scenario(scenario: string, timings: Record<string, number | string> = {}): Promise<void> {
    const answer = await fetch(`${this.url}/control/scenario`, { method: "POST", body: JSON.stringify({ scenario, ...timings }) });
    if (!answer.ok) throw new Error(`the fake model server refused scenario ${scenario}: ${answer.status}`);
  }

  /** Every request it was sent, oldest first. */
  async requests(): Promise<LoggedRequest[]> {
    return ((await (await fetch(`${this.url}/control/log`)).json()) as { requests: LoggedRequest[] }).requests;
  }

  /** The chat requests it was sent, oldest first, with their bodies read. */
  async chatRequests(): Promise<ChatRequest[]> {
    return (await this.requests())
      .filter((r) => r.path === "/v1/chat/completions")
      .map((r) => ({ ...r, ...(JSON.parse(r.body) as Pick<ChatRequest, "model" | "messages">) }));
  }

  close(): Promise<void> {
    return stop(this.process);
  }
}

/** Connects the host to the server's model "echo" through the bridge, as the settings would. */
export async function connectModel(host: Host, server: ModelServer): Promise<void> {
  const answer = await host.call("model.connect", { baseUrl: server.url, model: "echo" }, { timeoutMs: 10_000 });
  if (!("ok" in answer) || (answer.ok as { ok?: boolean }).ok !== true) {
    throw new Error(`connecting to the fake model server failed: ${JSON.stringify(answer)}`);
  }
}

/** The real-host fixtures plus `server`, a fake model server of the test's own. */
export const test = base.extend<{ server: ModelServer }>({
  // eslint-disable-next-line no-empty-pattern
  server: async ({}, use) => {
    const server = await ModelServer.start();
    try {
      await use(server);
    } finally {
      await server.close();
    }
  },
});
