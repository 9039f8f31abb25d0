// Links that ask for a new browsing context (target "_blank") to web, mail and telephone
// addresses open in the desktop's default handler instead; every other click proceeds as usual.
(function installLinkOpener() {
  "use strict";
  const bridge = window.__HOST_BRIDGE__;
  const external = /^(https?:\/\/|mailto:|tel:)/;

  function onClick(event) {
    let element = event.target;
    while (element !== null && element.localName !== "a") element = element.parentElement;
    if (element === null) return;
    const address = element.href;
    // An SVG link's href is not a string: it is not one of ours.
    if (typeof address !== "string" || address === "" || !external.test(address)) return;
    if (element.target !== "_blank") return;
    event.preventDefault();
    bridge.call("link.open", { path: address }).catch(() => {});
  }

  const attach = () => {
    if (document.body !== null) document.body.addEventListener("click", onClick);
  };
  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", attach, { once: true });
  } else {
    attach();
  }
})();
