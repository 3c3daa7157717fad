// Playback is confirmed: the loading prompts go and the bridge says so.
(function () {
  var bridge = window.__lumoraYouTubeBridge;
  if (!bridge) return null;
  bridge.playbackConfirmed = true;
  try { if (window.__lumoraYouTubeHideLoadingUi) window.__lumoraYouTubeHideLoadingUi(); } catch (e) {}
  try { bridge.ensure(); } catch (e) {}
  return { state: bridge.lastState, position: bridge.lastPosition, maxPosition: bridge.maxPosition,
           duration: bridge.lastDuration || 0, playbackConfirmed: bridge.playbackConfirmed };
})();
