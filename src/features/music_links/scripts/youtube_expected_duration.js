(function () {
  if (window.__lumoraYouTubeBridge) window.__lumoraYouTubeBridge.expectedDuration = __LUMORA_SECONDS__;
  return true;
})();
