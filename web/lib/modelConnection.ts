// Whether replies come from the user's own model server. Everything that decides between a
// model's reply and the placeholder asks here, and only here. The host is asked each time (a
// round trip of a few milliseconds): it alone knows the connection for certain, and its answer
// keeps the workspace's connection state current too.
import { refreshModelConnection } from "@/lib/connection";

export const isModelConnected = async (): Promise<boolean> => (await refreshModelConnection()).connected;
