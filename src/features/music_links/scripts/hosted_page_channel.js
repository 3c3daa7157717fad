// The hosted YouTube player page posts through chrome.webview.postMessage;
// here that reaches the program through the page channel, inside which this
// script is placed: only the hosted page's top document gets it.
(function () {
  var post = typeof __lumoraTopPost === "function" ? __lumoraTopPost : null;
  if (!post) return;
  var stringify = JSON.stringify;
  window.chrome = window.chrome || {};
  if (window.chrome.webview) return;
  Object.defineProperty(window.chrome, "webview", {
    value: Object.freeze({
      postMessage: function (message) {
        try { post(typeof message === "string" ? message : stringify(message)); } catch (e) {}
      }
    }),
    writable: false, configurable: false
  });
})();
