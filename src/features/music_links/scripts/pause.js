// Tells the page's player to pause or play.
(function () {
  var provider = __LUMORA_PROVIDER__, paused = __LUMORA_PAUSED__, handled = false;
  function call(target, names) {
    if (!target) return false;
    for (var i = 0; i < names.length; i++) {
      if (typeof target[names[i]] === "function") {
        try { var result = target[names[i]].apply(target, names[i] === "setPaused" ? [paused] : []); if (result && result.catch) result.catch(function () {}); } catch (e) { continue; }
        return true;
      }
    }
    return false;
  }
  function frameCommand(func) {
    document.querySelectorAll("iframe").forEach(function (frame) {
      var source = String(frame.getAttribute("src") || frame.src || "").toLowerCase();
      if (!/(youtube\.com|youtube-nocookie\.com)\/embed\//.test(source)) return;
      try { frame.contentWindow.postMessage(JSON.stringify({ event: "command", func: func, args: [], id: frame.id }), "*"); } catch (e) {}
    });
  }
  if (provider === "vk") {
    if (typeof window.__lumoraVkMusicSetPaused === "function") handled = window.__lumoraVkMusicSetPaused(paused) === true;
    else if (paused && typeof window.__lumoraVkMusicPause === "function") handled = window.__lumoraVkMusicPause() === true;
    else if (!paused && typeof window.__lumoraVkMusicResume === "function") handled = window.__lumoraVkMusicResume() === true;
    if (paused && !handled && window.__lumoraVkAudioBootstrap) {
      try { handled = window.__lumoraVkAudioBootstrap.pause() === true; } catch (e) {}
    }
  } else if (provider === "youtube") {
    var hosted = window.lumoraLinkPlayer;
    handled = call(hosted, paused ? ["setPaused", "pause"] : ["setPaused", "resume", "play"]) || handled;
    if (typeof window.__lumoraYouTubeSetPaused === "function") {
      try { handled = window.__lumoraYouTubeSetPaused(paused) === true || handled; } catch (e) {}
    }
    var candidates = [hosted && hosted.player, window.player];
    for (var i = 0; i < candidates.length; i++) {
      if (call(candidates[i], paused ? ["pauseVideo", "pause"] : ["playVideo", "play"])) { handled = true; break; }
    }
    if (!handled) { frameCommand(paused ? "pauseVideo" : "playVideo"); }
  } else {
    var names = paused ? ["pause"] : ["resume", "play"];
    handled = call(window.lumoraLinkPlayer, names) || call(window.lumoraLinkPlayer && window.lumoraLinkPlayer.player, names) ||
      call(window.player, names);
    if (!handled) {
      document.querySelectorAll("audio,video").forEach(function (element) {
        try { if (paused) element.pause(); else { var p = element.play(); if (p && p.catch) p.catch(function () {}); } } catch (e) {}
      });
    }
  }
  return { handled: handled, provider: provider };
})();
