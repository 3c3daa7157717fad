// VK document bootstrap (source "lumora-vk-bootstrap-v6"): runs before VK's
// own code in every document and frame, captures every audio and video
// element (detached ones too), keeps every playback stopped until the
// exact-track bridge arms it, applies the wanted volume and pause state and
// relays commands and reports between frames. It holds no secret. On the
// provider's own page the top document's copy is placed inside the page
// channel and reports through it; a child frame's copy (and the copy of a
// stranger's page) has no way to the program: a child reports only to the
// top document, which passes on what it can rebuild of a bootstrap report.
(function () {
  var existing = window.__lumoraVkAudioBootstrap;
  if (existing && Number(existing.version) >= 6) return;
  var isTop = window.top === window;
  var hostPost = isTop && typeof __lumoraTopPost === "function" ? __lumoraTopPost : null;
  var stringify = JSON.stringify, ownKeys = Object.keys;
  var state = {
    volume: Math.max(0, Math.min(1, Number(__LUMORA_VOLUME__) || 0)),
    paused: __LUMORA_PAUSED__ === true, armed: false,
    tracked: new Set(), wired: new WeakSet(), primary: null, lastProgressAt: 0, lastDuration: 0
  };
  var proto = HTMLMediaElement.prototype;
  var nativePlay = proto.play, nativePause = proto.pause;

  function postToHost(body) {
    try { if (hostPost) hostPost(stringify(body)); } catch (e) {}
  }
  function post(event, fields) {
    var body = { type: "musicLink", provider: "vk", source: "lumora-vk-bootstrap-v6", event: event };
    if (fields) ownKeys(fields).forEach(function (key) { body[key] = fields[key]; });
    if (isTop) { postToHost(body); return; }
    try { window.top.postMessage({ __lumoraVkEventV6: true, payload: body }, "*"); } catch (e) {}
  }
  function children() {
    var list = [];
    for (var i = 0; i < window.frames.length; i++) list.push(window.frames[i]);
    return list;
  }
  function sendDown(command, value) {
    children().forEach(function (child) {
      try { child.postMessage({ __lumoraVkControlV6: true, command: command, value: value }, "*"); } catch (e) {}
    });
    return children().length > 0;
  }
  function applyVolume(element) {
    try {
      var muted = state.volume <= 0.0001;
      if (Math.abs(element.volume - state.volume) > 0.005) element.volume = state.volume;
      if (element.muted !== muted) element.muted = muted;
    } catch (e) {}
  }
  function blocked() { return state.paused || !state.armed; }
  function report(element, announce) {
    var duration = isFinite(element.duration) ? element.duration : 0;
    var position = isFinite(element.currentTime) ? element.currentTime : 0;
    var playing = !element.paused && !element.ended;
    if (playing && announce) post("playing");
    var durationMs = Math.round(duration * 1000);
    if (durationMs > 0 && Math.abs(durationMs - state.lastDuration) > 500) {
      state.lastDuration = durationMs;
      post("duration", { durationMs: durationMs });
    }
    var now = Date.now();
    if (announce || now - state.lastProgressAt >= 700) {
      state.lastProgressAt = now;
      post("progress", { positionMs: Math.round(position * 1000), durationMs: durationMs || null, playing: playing });
    }
  }
  function track(element) { if (element) state.tracked.add(element); }
  function wire(element) {
    track(element);
    if (state.wired.has(element)) return;
    state.wired.add(element);
    var onPlay = function (event) {
      state.primary = element;
      applyVolume(element);
      if (blocked()) { try { nativePause.call(element); } catch (e) {} return; }
      report(element, true);
      if (event.type === "playing") {
        setTimeout(function () {
          if (state.primary === element && !element.ended && !state.paused) applyVolume(element);
        }, 80);
      }
    };
    element.addEventListener("play", onPlay);
    element.addEventListener("playing", onPlay);
    element.addEventListener("canplay", function () { applyVolume(element); });
    element.addEventListener("loadedmetadata", function () { applyVolume(element); report(element, false); });
    element.addEventListener("durationchange", function () { report(element, false); });
    element.addEventListener("timeupdate", function () { report(element, false); });
    element.addEventListener("volumechange", function () {
      if (Math.abs(element.volume - state.volume) > 0.01 || element.muted !== (state.volume <= 0.0001)) applyVolume(element);
    });
    element.addEventListener("ended", function () { if (state.primary === element) state.primary = null; });
  }
  function wireDocument() {
    try { document.querySelectorAll("audio,video").forEach(wire); } catch (e) {}
  }
  proto.play = function () {
    var element = this;
    state.primary = element;
    wire(element);
    applyVolume(element);
    if (blocked()) {
      try { nativePause.call(element); } catch (e) {}
      return Promise.resolve();
    }
    var result = nativePlay.call(element);
    var done = function () { state.primary = element; applyVolume(element); report(element, true); };
    if (result && result.then) result.then(done, function () {}); else done();
    return result;
  };
  proto.pause = function () { wire(this); return nativePause.call(this); };

  function pauseAll() { state.tracked.forEach(function (element) { try { nativePause.call(element); } catch (e) {} }); }
  function localVolume(value) {
    var number = Number(value);
    if (!isFinite(number)) return false;
    state.volume = Math.max(0, Math.min(1, number));
    state.tracked.forEach(applyVolume);
    return state.tracked.size > 0;
  }
  function localPause() { state.paused = true; pauseAll(); return state.tracked.size > 0; }
  function localResume() {
    state.paused = false;
    if (!state.armed) return false;
    var primary = state.primary && state.tracked.has(state.primary) && !state.primary.ended ? state.primary : null;
    if (!primary) state.tracked.forEach(function (element) { if (!primary && !element.paused && !element.ended) primary = element; });
    if (!primary) return false;
    applyVolume(primary);
    try { var p = nativePlay.call(primary); if (p && p.catch) p.catch(function () {}); } catch (e) { return false; }
    return true;
  }
  function apply(command, value) {
    if (command === "volume") localVolume(value);
    else if (command === "pause") localPause();
    else if (command === "resume") localResume();
    else if (command === "arm") state.armed = true;
    else if (command === "disarm") state.armed = false;
    else if (command === "pausedIntent") { state.paused = !!value; if (state.paused) pauseAll(); }
    if (command === "sync") wireDocument();
  }

  window.addEventListener("message", function (event) {
    var data = event.data;
    if (!data || typeof data !== "object") return;
    if (data.__lumoraVkControlV6 === true && event.source === window.parent && event.source !== window) {
      apply(data.command, data.value);
      sendDown(data.command, data.value);
    } else if (data.__lumoraVkEventV6 === true && isTop && data.payload && typeof data.payload === "object") {
      var fromChild = children().some(function (child) { return child === event.source; });
      var relayed = fromChild ? relayable(data.payload) : null;
      if (relayed && relayed.event === "ready") {
        // Once per frame: a frame's "ready" makes the program apply the volume and pause state again.
        if (readyFrames.has(event.source)) return;
        readyFrames.add(event.source);
      }
      if (relayed) postToHost(relayed);
    }
  });
  var readyFrames = new WeakSet();
  // A child frame may be anybody's page: only a bootstrap report passes,
  // rebuilt from its known fields, so nothing it sends can speak for the
  // bridge or end, fail or sign out the request.
  function relayable(payload) {
    var fields = { ready: ["bridgeVersion", "frame"], playing: [], duration: ["durationMs"],
                   progress: ["positionMs", "durationMs", "playing"] };
    if (payload.type !== "musicLink" || payload.provider !== "vk" || payload.source !== "lumora-vk-bootstrap-v6") return null;
    if (typeof payload.event !== "string" || !Object.prototype.hasOwnProperty.call(fields, payload.event)) return null;
    var body = { type: "musicLink", provider: "vk", source: "lumora-vk-bootstrap-v6", event: payload.event };
    fields[payload.event].forEach(function (key) {
      var value = payload[key];
      if (typeof value === "number" || typeof value === "boolean" || (key === "frame" && value === "child")) body[key] = value;
    });
    return body;
  }

  var bootstrap = {
    version: 6,
    setVolume: function (value) { var handled = localVolume(value); return sendDown("volume", value) || handled; },
    pause: function () { var handled = localPause(); return sendDown("pause") || handled; },
    resume: function () { var handled = localResume(); return sendDown("resume") || handled; },
    arm: function () { state.armed = true; sendDown("arm"); return true; },
    disarm: function () { state.armed = false; sendDown("disarm"); return true; },
    quiesce: function () { pauseAll(); state.primary = null; return true; },
    isArmed: function () { return state.armed; },
    setDesiredPaused: function (paused) { state.paused = !!paused; if (state.paused) pauseAll(); sendDown("pausedIntent", !!paused); return true; },
    setPaused: function (paused) { return paused ? bootstrap.pause() : bootstrap.resume(); },
    sync: function () { wireDocument(); sendDown("sync"); return true; },
    mediaElements: function () { return Array.from(state.tracked); },
    snapshot: function () {
      return Array.from(state.tracked).map(function (element) {
        return { primary: element === state.primary, paused: element.paused, ended: element.ended,
                 currentTime: element.currentTime, duration: isFinite(element.duration) ? element.duration : 0,
                 volume: element.volume, muted: element.muted, connected: element.isConnected };
      });
    }
  };
  Object.defineProperty(window, "__lumoraVkAudioBootstrap", { value: bootstrap, writable: false, configurable: false });

  wireDocument();
  try {
    new MutationObserver(wireDocument).observe(document, { subtree: true, childList: true });
  } catch (e) {}
  localVolume(state.volume);
  if (state.paused) pauseAll();
  setInterval(function () {
    wireDocument();
    state.tracked.forEach(function (element) {
      applyVolume(element);
      var playing = !element.paused && !element.ended;
      if (playing && blocked()) { try { nativePause.call(element); } catch (e) {} return; }
      report(element, !blocked() && playing);
    });
  }, 500);
  post("ready", { bridgeVersion: 6, frame: isTop ? "top" : "child" });
})();
