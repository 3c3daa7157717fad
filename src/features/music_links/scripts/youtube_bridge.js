// Watches every YouTube player frame and every audio or video element of the
// page and reports to the program (source "lumora-youtube-bridge-v2").
// Installs once per document; every run ensures and reports the counts.
// It posts through the page channel, which only the hosted page's top
// document has, stamped with this load's secret.
(function () {
  var secret = __LUMORA_SECRET__;
  var loadingTexts = ["loading video", "loading youtube", "load youtube", "load youtube video",
    "click to load youtube", "click to load video"];
  var loadingPrefixes = ["loading youtube", "load youtube", "loading video"];

  function post(event, fields) {
    try {
      var message = { type: "musicLink", provider: "youtube", source: "lumora-youtube-bridge-v2", event: event };
      if (fields) Object.keys(fields).forEach(function (key) { message[key] = fields[key]; });
      window.__lumoraHostPost(JSON.stringify(message), secret);
    } catch (e) {}
  }
  function finite(value) {
    if (value === null || value === undefined || value === "") return null;
    var number = Number(value);
    return isFinite(number) ? number : null;
  }
  function isYouTubeFrame(frame) {
    var source = String(frame.getAttribute("src") || frame.src || "").toLowerCase();
    return /^(https?:)?\/\/(www\.)?(youtube\.com|youtube-nocookie\.com)\/embed\//.test(source) ||
      /^(https?:)?\/\/[^\/]*(youtube\.com|youtube-nocookie\.com)\/embed\//.test(source);
  }
  function frames() {
    return Array.prototype.filter.call(document.querySelectorAll("iframe"), isYouTubeFrame);
  }
  function media() { return Array.prototype.slice.call(document.querySelectorAll("audio,video")); }
  function normalized(text) {
    return String(text || "").trim().toLowerCase().replace(/\s+/g, " ").replace(/[.\u2026]+$/, "").trim();
  }
  function hideLoadingUi() {
    var nodes = document.querySelectorAll("button,[role=button],div,span,p");
    for (var i = 0; i < nodes.length; i++) {
      var text = normalized(nodes[i].textContent);
      if (text.length > 80) continue;
      var match = loadingTexts.indexOf(text) >= 0;
      for (var p = 0; !match && p < loadingPrefixes.length; p++) match = text.indexOf(loadingPrefixes[p]) === 0;
      if (!match) continue;
      var target = nodes[i].closest("button") || nodes[i];
      target.style.setProperty("display", "none", "important");
      target.style.setProperty("pointer-events", "none", "important");
    }
  }
  function sendCommand(frame, func, args) {
    try {
      frame.contentWindow.postMessage(JSON.stringify({ event: "command", func: func, args: args || [], id: frame.id }), "*");
    } catch (e) {}
  }

  function install() {
    var bridge = {
      players: new Map(), media: new WeakSet(), desiredPaused: false, desiredVolume: 100,
      lastState: null, lastPosition: 0, maxPosition: 0, lastDuration: 0, expectedDuration: 0,
      lastPlayingAt: 0, lastProgressAt: 0, playbackConfirmed: false, apiScriptRequested: false
    };
    bridge.report = function (state, current, duration) {
      var s = finite(state), c = finite(current), d = finite(duration);
      var previous = bridge.lastState;
      if (s !== null) bridge.lastState = s;
      if (c !== null) {
        c = Math.max(0, c);
        if (c > bridge.lastPosition + 0.02) bridge.lastProgressAt = Date.now();
        bridge.lastPosition = c;
        bridge.maxPosition = Math.max(bridge.maxPosition, c);
      }
      if (d !== null && d >= 1) bridge.lastDuration = d;
      var observed = bridge.lastDuration >= 1 ? bridge.lastDuration : 0;
      var effective = Math.max(bridge.lastPosition, bridge.maxPosition);
      if (s === 1) {
        bridge.lastPlayingAt = Date.now();
        bridge.playbackConfirmed = true;
        hideLoadingUi();
        if (previous !== 1) post("playing");
      } else if (s === 0 && bridge.playbackConfirmed && observed > 0 &&
                 effective >= Math.max(0, observed - (observed < 15 ? 0.9 : 1.8))) {
        post("ended");
      }
      if (observed >= 15) post("duration", { durationMs: Math.round(observed * 1000) });
      if (s !== null || c !== null || d !== null) {
        post("progress", {
          positionMs: c !== null ? Math.max(0, Math.round(c * 1000)) : null,
          durationMs: observed >= 15 ? Math.round(observed * 1000) : null,
          playing: s === 1
        });
      }
    };
    bridge.reportPlayer = function (player, explicitState) {
      try {
        var state = explicitState !== undefined && explicitState !== null ? explicitState : player.getPlayerState();
        bridge.report(state, player.getCurrentTime(), player.getDuration());
      } catch (e) {}
    };
    bridge.applyTo = function (player) {
      try {
        player.setVolume(bridge.desiredVolume);
        if (bridge.desiredVolume <= 0) player.mute(); else player.unMute();
        if (bridge.desiredPaused) player.pauseVideo(); else player.playVideo();
      } catch (e) {}
    };
    bridge.prepareFrame = function (frame) {
      var reloaded = false;
      try {
        var address = new URL(frame.getAttribute("src") || frame.src, location.href);
        if (address.searchParams.get("enablejsapi") !== "1") {
          address.searchParams.set("enablejsapi", "1");
          if (!address.searchParams.has("origin") && location.origin && location.origin !== "null")
            address.searchParams.set("origin", location.origin);
          frame.src = address.toString();
          reloaded = true;
        }
      } catch (e) {}
      if (!frame.id) frame.id = "lumora-youtube-" + Math.random().toString(36).slice(2);
      frame.__lumoraPrepared = true;
      return !reloaded;
    };
    bridge.attachFrame = function (frame) {
      var ready = bridge.prepareFrame(frame);
      if (!ready || bridge.players.has(frame) || !(window.YT && window.YT.Player)) return;
      var player = new window.YT.Player(frame, {
        events: {
          onReady: function () { bridge.players.set(frame, player); bridge.applyTo(player); bridge.reportPlayer(player); },
          onStateChange: function (event) { bridge.reportPlayer(player, event && event.data); },
          onError: function (event) {
            post("error", { code: event && event.data !== undefined && event.data !== null ? event.data : "youtube-player-error" });
          }
        }
      });
      bridge.players.set(frame, player);
    };
    bridge.wireMedia = function () {
      media().forEach(function (element) {
        if (bridge.media.has(element)) return;
        bridge.media.add(element);
        var reportElement = function () {
          var state = element.ended ? 0 : (!element.paused ? 1 : 2);
          bridge.report(state, finite(element.currentTime), finite(element.duration));
        };
        ["playing", "play", "pause", "timeupdate", "durationchange", "ended"].forEach(function (name) {
          element.addEventListener(name, reportElement);
        });
        element.addEventListener("error", function () { post("error", { code: "youtube-html-media-error" }); });
        element.volume = bridge.desiredVolume / 100;
        element.muted = bridge.desiredVolume <= 0;
      });
    };
    bridge.ensureApi = function () {
      if ((window.YT && window.YT.Player) || bridge.apiScriptRequested) return;
      bridge.apiScriptRequested = true;
      var script = document.createElement("script");
      script.src = "https://www.youtube.com/iframe_api";
      script.async = true;
      script.dataset.lumoraYoutubeApi = "1";
      (document.head || document.documentElement).appendChild(script);
    };
    bridge.ensure = function () {
      bridge.wireMedia();
      var found = frames();
      bridge.players.forEach(function (player, frame) {
        if (found.indexOf(frame) < 0 || !frame.isConnected) bridge.players.delete(frame);
      });
      found.forEach(function (frame) { bridge.prepareFrame(frame); });
      if (found.length > 0) bridge.ensureApi();
      var hosted = window.lumoraLinkPlayer && window.lumoraLinkPlayer.player;
      if (hosted && found.length > 0) {
        bridge.players.set(found[0], hosted);
        bridge.reportPlayer(hosted);
      } else if (window.YT && window.YT.Player) {
        found.forEach(bridge.attachFrame);
      }
      return found.length;
    };
    bridge.setPaused = function (paused) {
      bridge.desiredPaused = !!paused;
      var handled = false;
      bridge.players.forEach(function (player) {
        try { if (paused) player.pauseVideo(); else player.playVideo(); handled = true; } catch (e) {}
      });
      media().forEach(function (element) {
        try {
          if (paused) element.pause(); else { var p = element.play(); if (p && p.catch) p.catch(function () {}); }
          handled = true;
        } catch (e) {}
      });
      frames().forEach(function (frame) { sendCommand(frame, paused ? "pauseVideo" : "playVideo"); handled = true; });
      return handled;
    };
    bridge.setVolume = function (percent) {
      var value = Number(percent);
      bridge.desiredVolume = isFinite(value) ? Math.max(0, Math.min(100, value)) : 0;
      var muted = bridge.desiredVolume <= 0, handled = false;
      bridge.players.forEach(function (player) {
        try { player.setVolume(bridge.desiredVolume); if (muted) player.mute(); else player.unMute(); handled = true; } catch (e) {}
      });
      media().forEach(function (element) {
        try { element.volume = bridge.desiredVolume / 100; element.muted = muted; handled = true; } catch (e) {}
      });
      frames().forEach(function (frame) {
        sendCommand(frame, "setVolume", [bridge.desiredVolume]);
        sendCommand(frame, muted ? "mute" : "unMute");
        handled = true;
      });
      return handled;
    };

    window.__lumoraYouTubeBridge = bridge;
    window.__lumoraYouTubeSetPaused = bridge.setPaused;
    window.__lumoraYouTubeSetVolume = bridge.setVolume;
    window.__lumoraYouTubeHideLoadingUi = hideLoadingUi;

    if (window.__lumoraYouTubeLoadingObserver) try { window.__lumoraYouTubeLoadingObserver.disconnect(); } catch (e) {}
    var observer = new MutationObserver(function () { if (bridge.playbackConfirmed) hideLoadingUi(); });
    observer.observe(document.documentElement, { subtree: true, childList: true, characterData: true, attributes: true });
    window.__lumoraYouTubeLoadingObserver = observer;

    if (window.__lumoraYouTubeLoadingUiProbe) clearInterval(window.__lumoraYouTubeLoadingUiProbe);
    window.__lumoraYouTubeLoadingUiProbe = setInterval(function () {
      if (bridge.playbackConfirmed || frames().length > 0) hideLoadingUi();
    }, 450);

    var previousReady = window.onYouTubeIframeAPIReady;
    window.onYouTubeIframeAPIReady = function () {
      try { if (typeof previousReady === "function") previousReady(); } catch (e) {}
      bridge.ensure();
    };

    window.addEventListener("message", function (event) {
      var origin = String(event.origin || "").toLowerCase();
      if (!/(^|\.)(youtube\.com|youtube-nocookie\.com)$/.test(origin.replace(/^https?:\/\//, ""))) return;
      var sender = frames().filter(function (frame) { return frame.contentWindow === event.source; })[0];
      if (!sender) return;
      var data = event.data;
      if (typeof data === "string") { try { data = JSON.parse(data); } catch (e) { return; } }
      if (!data || typeof data !== "object") return;
      if (data.event === "onStateChange") bridge.report(data.info, null, null);
      else if ((data.event === "infoDelivery" || data.event === "initialDelivery") && data.info)
        bridge.report(data.info.playerState, data.info.currentTime, data.info.duration);
    });

    bridge.ensure();
    if (window.__lumoraYouTubeProbe) clearInterval(window.__lumoraYouTubeProbe);
    window.__lumoraYouTubeProbe = setInterval(function () {
      bridge.ensure();
      bridge.players.forEach(function (player) { bridge.reportPlayer(player); });
    }, 700);
  }

  if (!window.__lumoraYouTubeBridge) install();
  var bridge = window.__lumoraYouTubeBridge;
  if (bridge.playbackConfirmed || frames().length > 0) hideLoadingUi();
  var count;
  try { count = bridge.ensure(); } catch (e) { count = frames().length; }
  return { installed: true, frameCount: count, mediaCount: media().length, apiReady: !!(window.YT && window.YT.Player) };
})();
