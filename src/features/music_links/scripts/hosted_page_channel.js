// The hosted YouTube player page posts through chrome.webview.postMessage;
// here that reaches the program with this load's secret. Top document only:
// frames of other sites get no channel.
(function () {
  var secret = __LUMORA_SECRET__;
  var post = window.__lumoraHostPost;
  if (!post) return;
  window.chrome = window.chrome || {};
  if (window.chrome.webview) return;
  Object.defineProperty(window.chrome, "webview", {
    value: Object.freeze({
      postMessage: function (message) {
        try {
          var body = typeof message === "string" ? JSON.parse(message) : message;
          if (!body || typeof body !== "object") return;
          var stamped = {};
          for (var key in body) if (Object.prototype.hasOwnProperty.call(body, key)) stamped[key] = body[key];
          stamped.secret = secret;
          post(JSON.stringify(stamped));
        } catch (e) {}
      }
    }),
    writable: false, configurable: false
  });
})();
