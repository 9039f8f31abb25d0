// The sizes every layer holds to, the host's and the pages' alike: one table, limits.json, which
// the host's build turns into core/limits.hpp. A number changed there changes on both sides.
import table from "./limits.json" with { type: "json" };

export const LIMITS: Readonly<{
  /** One page-to-host message, its JSON (the key and the line before it apart). */
  bridgeMessageBytes: number;
  /** The messages of one model request, as JSON; the oldest are left out beyond it. */
  requestBytes: number;
  /** The messages of one model request. */
  requestMessages: number;
  /** A message's text, UTF-8: a reply ends as cut off ("length") when it reaches it. */
  messageBytes: number;
  /** A conversation's title as the host keeps it, UTF-8. */
  titleBytes: number;
  /** A conversation's title as the pages save it, in code points (at most 4 bytes each). */
  titleChars: number;
  /** One text file attached to a message. */
  attachedFileBytes: number;
}> = Object.freeze(table);
