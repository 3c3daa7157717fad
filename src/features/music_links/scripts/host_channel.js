// The page channel, in the top document of the request's own page alone (a
// document on any other page, a pop-up's or a redirect's, another page of
// the provider's site, and every child frame get nothing). It is set up before the page's own scripts run:
// - `__lumoraHostPost(text, stamp)` writes a console line with the marker
//   that the program's page reads, stamped with the secret its caller holds
//   (the bridges, run later, carry their own in their source); it adds no
//   secret of its own, so a page script gains nothing by calling it;
// - the program's document scripts placed below post with this load's
//   secret through `__lumoraTopPost`, a name of this closure only. The
//   secret is only ever joined to the finished text: no object, setter or
//   prototype of the page sees it.
(function () {
  if (window.top !== window || window.__lumoraHostPost) return;
  var own = __LUMORA_OWN_PAGES__;
  var secret = __LUMORA_SECRET__;
  var marker = "__LUMORA_MARKER__";
  var send = console.debug.bind(console);
  var origin = location.origin, host = location.hostname, path = location.pathname;
  var query = location.search.charAt(0) === "?" ? location.search.slice(1) : location.search;
  var https = location.protocol === "https:" && location.port === "";
  // As the program compares queries: escapes of printable characters other
  // than % & = + ; # decoded, the others in capitals.
  function canonicalQuery(text) {
    return text.replace(/%([0-9a-fA-F]{2})/g, function (escape, hex) {
      var code = parseInt(hex, 16);
      var c = String.fromCharCode(code);
      return code >= 0x21 && code <= 0x7e && "%&=+;#".indexOf(c) < 0 ? c : "%" + hex.toUpperCase();
    });
  }
  function ownPage() {
    if (own.path !== null && path !== own.path) return false;
    if (own.query !== null && canonicalQuery(query) !== own.query) return false;
    for (var i = 0; i < own.origins.length; i++) if (own.origins[i] === origin) return true;
    for (var j = 0; https && j < own.domains.length; j++) {
      var domain = own.domains[j];
      if (host === domain || (host.length > domain.length && host.slice(-domain.length - 1) === "." + domain)) return true;
    }
    return false;
  }
  if (!ownPage()) return;
  Object.defineProperty(window, "__lumoraHostPost", {
    value: function (text, stamp) {
      if (typeof stamp !== "string" || stamp === "") return;
      try { send(marker + stamp + " " + text); } catch (e) {}
    },
    writable: false, configurable: false, enumerable: false
  });
  var __lumoraTopPost = function (text) { try { send(marker + secret + " " + text); } catch (e) {} };
  __LUMORA_TOP_SCRIPTS__
})();
