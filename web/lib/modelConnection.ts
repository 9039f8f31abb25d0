// Whether replies come from the user's own model server. Everything that decides between a
// model's reply and the placeholder asks here, and only here, but for a send while the workspace
// knows a model to be connected: that starts the reply at once, and the host, refusing it when it
// has no connection after all, has the question asked here then. The host is asked each time (a
// round trip of a few milliseconds): it alone knows the connection for certain, and its answer
// keeps the workspace's connection state current too.
import { refreshModelConnection } from "@/lib/connection";

export const isModelConnected = async (): Promise<boolean> => (await refreshModelConnection()).connected;
