// The YouTube playback as the hosted page and the bridge see it.
(function () {
  var page = null, bridge = window.__lumoraYouTubeBridge || null;
  try { if (window.lumoraLinkPlayer && typeof window.lumoraLinkPlayer.snapshot === "function") page = window.lumoraLinkPlayer.snapshot(); } catch (e) { page = null; }
  if (bridge) {
    try { bridge.ensure(); bridge.players.forEach(function (player) { bridge.reportPlayer(player); }); } catch (e) {}
  }
  if (!page && !bridge) return null;
  page = page || {};
  function finite(value) {
    if (value === null || value === undefined || value === "") return null;
    var number = Number(value);
    return isFinite(number) ? number : null;
  }
  function largest() {
    var best = null;
    for (var i = 0; i < arguments.length; i++) {
      var value = finite(arguments[i]);
      if (value !== null && (best === null || value > best)) best = value;
    }
    return best === null ? 0 : best;
  }
  var pageState = finite(page.state !== undefined && page.state !== null ? page.state : page.lastState);
  var bridgeState = bridge ? finite(bridge.lastState) : null;
  var state = (pageState === 1 || bridgeState === 1) ? 1 : (bridgeState !== null ? bridgeState : pageState);
  return {
    state: state,
    position: largest(page.position, bridge && bridge.lastPosition),
    maxPosition: largest(page.maxPosition, page.position, bridge && bridge.maxPosition, bridge && bridge.lastPosition),
    duration: largest(page.duration, bridge && bridge.lastDuration),
    lastPlayingAt: largest(page.lastPlayingAt, bridge && bridge.lastPlayingAt),
    lastProgressAt: largest(page.lastProgressAt, bridge && bridge.lastProgressAt),
    playbackConfirmed: page.playbackConfirmed === true || !!(bridge && bridge.playbackConfirmed)
  };
})();
