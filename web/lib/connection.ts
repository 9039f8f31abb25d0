// The connection to the user's model server as the whole workspace sees it: one small store,
// read with `useModelConnection` in components and `getModelConnection` elsewhere (the reply
// module decides from `connected` between a real reply and the placeholder). It holds what the
// host reports and nothing else: never the key, only whether one is kept and where.
import { create } from "zustand";
import { connectModel, disconnectModel, modelStatus, type ModelAnswer, type ModelStatus } from "./modelBridge";

export interface ModelConnection extends ModelStatus {
  /** False until the host's answer to the first status request has arrived. */
  loaded: boolean;
}

const NOT_CONNECTED: ModelConnection = {
  connected: false,
  baseUrl: null,
  model: null,
  hasKey: false,
  keyStorage: "none",
  loaded: false,
};

const store = create<ModelConnection>(() => NOT_CONNECTED);

// Bumped by every change, so that an answer overtaken by a newer one is dropped.
let generation = 0;

function apply(status: ModelStatus): ModelConnection {
  generation++;
  const next: ModelConnection = {
    connected: status.connected === true,
    baseUrl: status.baseUrl ?? null,
    model: status.model ?? null,
    hasKey: status.hasKey === true,
    keyStorage: status.keyStorage ?? "none",
    loaded: true,
  };
  store.setState(next, true);
  return next;
}

/** A field of the connection (select one, e.g. `(c) => c.connected`); re-renders when it changes. */
export function useModelConnection<T>(select: (connection: ModelConnection) => T): T {
  return store(select);
}

/** Calls `listener` after every change of the connection; the function returned stops it. */
export function subscribeModelConnection(listener: (connection: ModelConnection) => void): () => void {
  return store.subscribe((connection) => listener(connection));
}

/** The connection now, for code outside components. */
export function getModelConnection(): ModelConnection {
  return store.getState();
}

/**
 * Asks the host for the saved connection (at workspace start). A host that gives no usable
 * answer counts as not connected; an answer that comes after a connect or disconnect is dropped.
 */
export async function refreshModelConnection(): Promise<ModelConnection> {
  const asked = generation;
  let status: ModelStatus | null = null;
  try {
    const answer = await modelStatus();
    if (answer !== null && typeof answer === "object") status = answer;
  } catch {
    // A host without connected mode: nothing is connected.
  }
  if (asked !== generation) return store.getState();
  return apply(status ?? NOT_CONNECTED);
}

/** Connects through the host; on success the store holds the new connection. */
export async function connectAndRemember(
  baseUrl: string,
  model: string,
  apiKey?: string,
  id?: string,
): Promise<ModelAnswer<{ status: ModelStatus }>> {
  const answer = await connectModel(baseUrl, model, apiKey, id);
  if (answer.ok) apply(answer.status);
  return answer;
}

/** Disconnects through the host, which forgets the address, the model and the key. */
export async function disconnectAndForget(): Promise<ModelConnection> {
  return apply(await disconnectModel());
}
