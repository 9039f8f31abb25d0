// WebView2's web messages in the shape of WebKit's script message channel, which the bridge
// script posts to: `window.webkit.messageHandlers.<channel>.postMessage(text)` returns a promise
// of the host's answer. Each text goes out as {id, text}; the host answers {id, value} (a JSON
// text), {id, error} (a message) or {id} (an ignored message, answered with `undefined`); it runs
// a page callback with {callback, payload}.
//
// Injected before the bridge, with the channel's name appended as its argument. Everything it
// needs later is taken now, so that page code that runs afterwards cannot replace it.
(function installWebView2Channel(channel) {
  "use strict";
  const webview = window.chrome.webview;
  const post = webview.postMessage.bind(webview);
  const HostPromise = Promise;
  const pending = new Map();
  const mapGet = Map.prototype.get;
  const mapSet = Map.prototype.set;
  const mapDelete = Map.prototype.delete;
  const apply = Reflect.apply;
  const freeze = Object.freeze;
  const ErrorType = Error;
  let nextId = 1;

  webview.addEventListener("message", (event) => {
    const answer = event.data;
    if (answer === null || typeof answer !== "object") return;
    // A page callback the host runs (HostServices::run_callback).
    if (typeof answer.callback === "number" && typeof answer.payload === "string") {
      window.__HOST_BRIDGE__.__runCallback(answer.callback, answer.payload);
      return;
    }
    if (typeof answer.id !== "number") return;
    const entry = apply(mapGet, pending, [answer.id]);
    if (entry === undefined) return;
    apply(mapDelete, pending, [answer.id]);
    if (typeof answer.error === "string") entry.reject(new ErrorType(answer.error));
    else entry.resolve(typeof answer.value === "string" ? answer.value : undefined);
  });

  const handler = freeze({
    postMessage(text) {
      return new HostPromise((resolve, reject) => {
        const id = nextId++;
        apply(mapSet, pending, [id, { resolve, reject }]);
        post({ id, text });
      });
    },
  });
  Object.defineProperty(window, "webkit", {
    value: freeze({ messageHandlers: freeze({ [channel]: handler }) }),
  });
})
