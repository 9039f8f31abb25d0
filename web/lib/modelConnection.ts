// Whether replies come from the user's own model server. Everything that decides between a
// model's reply and the placeholder asks here, and only here.
import { modelStatus } from "@/lib/modelBridge";

export const isModelConnected = async (): Promise<boolean> => (await modelStatus()).connected;
