// Gives the page's player the volume (0..1 and in percent).
(function () {
  var provider = __LUMORA_PROVIDER__, volume = __LUMORA_VOLUME__, percent = __LUMORA_PERCENT__;
  var muted = volume <= 0.0001, handled = false;
  function media() { return Array.prototype.slice.call(document.querySelectorAll("audio,video")); }
  function setMedia() {
    media().forEach(function (element) { try { element.muted = muted; element.volume = volume; handled = true; } catch (e) {} });
  }
  function setVolumeOf(target) {
    if (target && typeof target.setVolume === "function") { try { target.setVolume(percent); return true; } catch (e) {} }
    return false;
  }
  if (provider === "vk") {
    var bootstrap = window.__lumoraVkAudioBootstrap;
    if (bootstrap && typeof bootstrap.setVolume === "function") { try { handled = bootstrap.setVolume(volume) === true; } catch (e) {} }
    if (!handled && typeof window.__lumoraVkMusicSetVolume === "function") { try { handled = window.__lumoraVkMusicSetVolume(volume) === true; } catch (e) {} }
    if (!handled) setMedia();
  } else if (provider === "youtube") {
    var hosted = window.lumoraLinkPlayer;
    handled = setVolumeOf(hosted) || handled;
    if (typeof window.__lumoraYouTubeSetVolume === "function") { try { handled = window.__lumoraYouTubeSetVolume(percent) === true || handled; } catch (e) {} }
    var candidates = [hosted && hosted.player, window.player];
    for (var i = 0; i < candidates.length; i++) if (setVolumeOf(candidates[i])) { handled = true; break; }
    document.querySelectorAll("iframe").forEach(function (frame) {
      var source = String(frame.getAttribute("src") || frame.src || "").toLowerCase();
      if (!/(youtube\.com|youtube-nocookie\.com)\/embed\//.test(source)) return;
      try {
        frame.contentWindow.postMessage(JSON.stringify({ event: "command", func: "setVolume", args: [percent], id: frame.id }), "*");
        frame.contentWindow.postMessage(JSON.stringify({ event: "command", func: muted ? "mute" : "unMute", args: [], id: frame.id }), "*");
        handled = true;
      } catch (e) {}
    });
  } else {
    var targets = [window.lumoraLinkPlayer, window.lumoraLinkPlayer && window.lumoraLinkPlayer.player, window.player];
    for (var j = 0; j < targets.length; j++) if (setVolumeOf(targets[j])) { handled = true; break; }
    setMedia();
  }
  return handled;
})();
