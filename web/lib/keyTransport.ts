// Whether a key typed for a server address would cross the network unencrypted: plain http to
// another machine. This machine's own addresses and `.local` names of the local network are
// where model servers are usually run, and stay quiet.

function isLoopback(host: string): boolean {
  if (host === "localhost" || host.endsWith(".localhost")) return true;
  if (host === "[::1]") return true;
  const octets = host.split(".");
  return octets.length === 4 && octets[0] === "127" && octets.every((o) => /^\d{1,3}$/.test(o) && Number(o) <= 255);
}

export function sendsKeyInTheClear(address: string): boolean {
  let url: URL;
  try {
    url = new URL(address.trim());
  } catch {
    return false; // not an address the host would send anything to
  }
  if (url.protocol !== "http:") return false;
  const host = url.hostname.toLowerCase().replace(/\.$/, "");
  return !isLoopback(host) && !host.endsWith(".local");
}
