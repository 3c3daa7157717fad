// The page sees the same user agent its requests carry.
(function () {
  var agent = __LUMORA_USER_AGENT__;
  try {
    Object.defineProperty(Navigator.prototype, "userAgent", { get: function () { return agent; }, configurable: true });
  } catch (e) {}
})();
