// The page's way to the host: `window.__HOST_BRIDGE__`, installed before any of the page's own
// scripts. The host appends the call of this function with its arguments when it injects it:
// the per-process key, the name of the script message channel and the two labels.
//
// The key lives only in this closure. Everything the bridge needs later (the channel's
// postMessage, JSON, Promise) is taken now, so page code that runs afterwards cannot intercept a
// message or see the key by replacing them.
//
// Callbacks: registerCallback keeps the page's functions in a closure map. The host runs one by
// calling the bridge's hidden member `__runCallback(id, payloadJson)`, which is non-enumerable
// and, like the whole object, cannot be replaced. The page can call it too, but it only reaches
// the page's own callbacks. unregisterCallback lets go of one that is no longer wanted (a
// callback kept for good keeps everything its closure holds).
(function installHostBridge(key, channel, windowLabel, webviewLabel) {
  "use strict";
  const handler = window.webkit.messageHandlers[channel];
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const HostPromise = Promise;
  const then = Promise.prototype.then;
  const apply = Reflect.apply;
  const freeze = Object.freeze;
  const defineProperty = Object.defineProperty;
  const ErrorType = Error;
  const callbacks = new Map();
  const mapGet = Map.prototype.get;
  const mapSet = Map.prototype.set;
  const mapDelete = Map.prototype.delete;

  const textOf = (error) => (error instanceof ErrorType ? error.message : `${error}`);

  // Resolves with the command's JSON result or rejects with the host's text. A message the host
  // ignores is answered with `undefined`; its promise stays pending.
  function call(command, args = {}) {
    return new HostPromise((resolve, reject) => {
      let message;
      try {
        message = key + "\n" + stringify({ cmd: command, args });
      } catch (error) {
        reject(textOf(error));
        return;
      }
      apply(then, post(message), [
        (reply) => {
          if (typeof reply === "string") resolve(parse(reply));
        },
        (error) => reject(textOf(error)),
      ]);
    });
  }

  let nextCallbackId = 1;
  function registerCallback(callback, once = false) {
    if (typeof callback !== "function") throw new TypeError("registerCallback expects a function");
    const id = nextCallbackId++;
    apply(mapSet, callbacks, [id, { callback, once: Boolean(once) }]);
    return id;
  }

  function unregisterCallback(id) {
    return apply(mapDelete, callbacks, [id]);
  }

  function runCallback(id, payloadJson) {
    const entry = apply(mapGet, callbacks, [id]);
    if (entry === undefined) return;
    if (entry.once) apply(mapDelete, callbacks, [id]);
    entry.callback(parse(payloadJson));
  }

  const bridge = { call, windowLabel, webviewLabel, registerCallback, unregisterCallback };
  defineProperty(bridge, "__runCallback", { value: runCallback, enumerable: false });
  freeze(call);
  freeze(registerCallback);
  freeze(unregisterCallback);
  freeze(runCallback);
  freeze(bridge);
  defineProperty(window, "__HOST_BRIDGE__", {
    value: bridge,
    enumerable: false,
    writable: false,
    configurable: false,
  });
})
