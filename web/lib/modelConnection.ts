// Whether replies come from the user's own model server. Everything that decides between a
// model's reply and the placeholder asks here, and only here: the workspace's connection state,
// read from the host once and kept current by connecting and disconnecting.
import { getModelConnection, refreshModelConnection } from "@/lib/connection";

export const isModelConnected = async (): Promise<boolean> => {
  const known = getModelConnection();
  return (known.loaded ? known : await refreshModelConnection()).connected;
};
