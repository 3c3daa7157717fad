// VK exact-track bridge (source "lumora-vk-bridge-v10"): finds the row of the
// requested track, arms the bootstrap, starts that row, binds the medium the
// start produced and reports only that one; proves the end, recovers stalls,
// notices a signed-out page, and offers the program its controls.
// It runs only in the document the program checked (its origin given here:
// a page that took the view's place meanwhile gets nothing) and stamps its
// reports with a secret of its own through the page channel.
(function () {
  if (location.origin !== __LUMORA_PAGE_ORIGIN__ || window.top !== window) return false;
  if (Number(window.__lumoraVkMusicBridgeVersion) >= 10) return true;
  window.__lumoraVkMusicBridgeVersion = 10;
  var secret = __LUMORA_SECRET__;
  var hostPost = window.__lumoraHostPost;
  var requestedId = __LUMORA_REQUESTED_ID__;
  var requestedVolume = Math.max(0, Math.min(1, Number(__LUMORA_VOLUME__) || 0));
  var externallyPaused = __LUMORA_PAUSED__ === true;
  var signInHost = "id.vk.com";
  var s = {
    stopped: false, everPlayed: false, target: null, startIssuedAt: 0, windowEndsAt: 0,
    firstPlayingAt: 0, lastPlayingAt: 0, lastPlayingPostAt: 0, lastProgressPostAt: 0, lastDurationPosted: 0,
    lastTargetPosition: 0, lastTargetProgressAt: 0, lastControlAt: 0, recoveryStartedAt: 0, nearEndSince: 0,
    rowMissingSince: 0, generation: 0, wired: new WeakSet(), interval: null
  };
  var rowSelectors = [".audio_item[data-audio]", ".audio_item[data-id]",
    "[data-task-click='SecondaryAttachment/playAudio'][data-audio]", "[data-audio][data-id]"];
  var playClasses = ["audio_item__play_btn", "audio_item__play", "audio_row__play_btn", "audio_row__play", "ai_play", "ai_play_btn"];
  var pauseClasses = ["audio_item__pause_btn", "audio_item__pause", "audio_row__pause_btn", "audio_row__pause", "ai_pause", "ai_pause_btn"];

  function post(event, fields) {
    try {
      var body = { type: "musicLink", provider: "vk", source: "lumora-vk-bridge-v10", event: event, requestedId: requestedId };
      if (fields) Object.keys(fields).forEach(function (key) { body[key] = fields[key]; });
      if (hostPost) hostPost(JSON.stringify(body), secret);
    } catch (e) {}
  }
  function debug(stage, details) {
    var fields = { stage: stage };
    if (details) for (var key in details) fields[key] = details[key];
    post("debug", fields);
  }
  function bootstrap() { return window.__lumoraVkAudioBootstrap || null; }
  function stripAudio(text) { return String(text || "").trim().replace(/^audio/i, "").trim(); }
  function identityOf(element) {
    var raw = element.getAttribute("data-audio");
    if (raw) {
      try {
        var data = JSON.parse(raw);
        if (Array.isArray(data) && data.length >= 2) return stripAudio(String(data[1]) + "_" + String(data[0]));
        if (data && typeof data === "object" && data.owner_id !== undefined && data.id !== undefined)
          return stripAudio(String(data.owner_id) + "_" + String(data.id));
      } catch (e) {}
    }
    var names = ["data-id", "data-full-id", "data-audio-id"];
    for (var i = 0; i < names.length; i++) {
      var value = stripAudio(element.getAttribute(names[i]));
      if (value) return value;
    }
    return null;
  }
  function findRow() {
    for (var i = 0; i < rowSelectors.length; i++) {
      var rows = document.querySelectorAll(rowSelectors[i]);
      for (var j = 0; j < rows.length; j++) if (identityOf(rows[j]) === requestedId) return rows[j];
    }
    return null;
  }
  function visible(element) {
    try {
      var style = getComputedStyle(element), box = element.getBoundingClientRect();
      return style.display !== "none" && style.visibility !== "hidden" && box.width > 0 && box.height > 0;
    } catch (e) { return false; }
  }
  function rowText(row) {
    return ["aria-label", "data-state", "data-testid", "title"].map(function (name) { return row.getAttribute(name) || ""; })
      .join(" ").toLowerCase();
  }
  function hasVisible(row, test) {
    var all = row.querySelectorAll("*");
    for (var i = 0; i < all.length; i++) if (test(all[i]) && visible(all[i])) return true;
    return false;
  }
  function classIn(element, names) { return names.some(function (name) { return element.classList && element.classList.contains(name); }); }
  function rowLooksPlaying(row) {
    if (!row) return false;
    var text = rowText(row);
    if (/playing|is_playing|pause|пауза|аудио.*пауз/.test(text)) return true;
    return hasVisible(row, function (element) {
      var label = (element.getAttribute("data-testid") || "") + " " + (element.getAttribute("aria-label") || "") + " " + (element.getAttribute("title") || "");
      return /pause|Pause|Пауза/.test(label) || classIn(element, pauseClasses);
    });
  }
  function rowLooksPaused(row) {
    if (!row) return false;
    var text = rowText(row).trim();
    if (/paused|stopped|воспроизвести|play audio/.test(text) || /play$/.test(text)) return true;
    return hasVisible(row, function (element) {
      var testId = element.getAttribute("data-testid") || "";
      var label = (element.getAttribute("aria-label") || "") + " " + (element.getAttribute("title") || "");
      return /play/.test(testId) || /Воспроизвести|Play/.test(label) || classIn(element, playClasses);
    });
  }
  function seconds(text) {
    var parts = String(text || "").trim().split(":");
    if (parts.length < 2 || parts.length > 3) return null;
    var total = 0;
    for (var i = 0; i < parts.length; i++) {
      if (!/^\d+$/.test(parts[i].trim())) return null;
      total = total * 60 + Number(parts[i]);
    }
    return total >= 10 ? total : null;
  }
  function rowDurationMs(row) {
    if (!row) return null;
    try {
      var data = JSON.parse(row.getAttribute("data-audio") || "null");
      var value = Array.isArray(data) ? data[5] : (data && (data.duration !== undefined ? data.duration : data.duration_s !== undefined ? data.duration_s : data.durationSeconds));
      var number = Number(value);
      if (value !== null && value !== undefined && isFinite(number) && number >= 10) return Math.round(number * 1000);
    } catch (e) {}
    var nodes = row.querySelectorAll(".audio_row__duration,.ai_dur,[class*='duration'],[class*='Duration']");
    for (var i = 0; i < nodes.length; i++) {
      var parsed = seconds(nodes[i].textContent);
      if (parsed !== null) return parsed * 1000;
    }
    return null;
  }
  function sliderPosition(row, durationMs) {
    var sliders = row.querySelectorAll("[role=slider],input[type=range]");
    for (var i = 0; i < sliders.length; i++) {
      var slider = sliders[i];
      var words = ((slider.className && slider.className.baseVal !== undefined ? slider.className.baseVal : slider.className) + " " +
        (slider.getAttribute("aria-label") || "") + " " + (slider.getAttribute("title") || "")).toLowerCase();
      if (words.indexOf("volume") >= 0 || words.indexOf("громк") >= 0) continue;
      var current = Number(slider.getAttribute("aria-valuenow") !== null ? slider.getAttribute("aria-valuenow") : slider.value);
      var max = Number(slider.getAttribute("aria-valuemax") !== null ? slider.getAttribute("aria-valuemax") : slider.max);
      if (isFinite(current) && isFinite(max) && max > 0) return Math.round(durationMs * Math.max(0, Math.min(1, current / max)));
    }
    return null;
  }
  function pageIdentity() {
    var match = /audio(-?\d+_\d+)/i.exec(location.pathname);
    return match ? match[1] : null;
  }
  function allMedia() {
    var list = Array.prototype.slice.call(document.querySelectorAll("audio,video"));
    var boot = bootstrap();
    if (boot) try { boot.mediaElements().forEach(function (element) { if (list.indexOf(element) < 0) list.push(element); }); } catch (e) {}
    return list;
  }
  function applyVolume(element) {
    try { element.volume = requestedVolume; element.muted = requestedVolume <= 0.0001; } catch (e) {}
  }
  function targetPlays() { return !!(s.target && !s.target.paused && !s.target.ended); }
  function advancedRecently() { return s.lastTargetProgressAt > 0 && Date.now() - s.lastTargetProgressAt < 2200; }
  function bind(element) {
    if (s.stopped || externallyPaused || !s.startIssuedAt || s.target) return;
    if (!(Date.now() < s.windowEndsAt || s.everPlayed)) return;
    s.target = element;
    applyVolume(element);
    s.lastTargetPosition = isFinite(element.currentTime) ? element.currentTime : 0;
    s.lastTargetProgressAt = Date.now();
  }
  function forgetTarget(reopenFor) {
    s.target = null;
    s.windowEndsAt = Date.now() + reopenFor;
    if (!s.recoveryStartedAt) s.recoveryStartedAt = Date.now();
  }
  function markPlaying() {
    if (externallyPaused || s.stopped || !s.startIssuedAt || !findRow()) return;
    s.everPlayed = true;
    var now = Date.now();
    if (!s.firstPlayingAt) s.firstPlayingAt = now;
    s.lastPlayingAt = now;
    s.recoveryStartedAt = 0;
    if (now - s.lastPlayingPostAt > 900) {
      s.lastPlayingPostAt = now;
      post("playing");
      debug("playingConfirmed", { target: requestedId });
    }
  }
  function wireMedia() {
    allMedia().forEach(function (element) {
      applyVolume(element);
      if (s.wired.has(element)) return;
      s.wired.add(element);
      var onPlay = function () {
        if (!s.target) bind(element);
        if (s.target === element) markPlaying();
      };
      element.addEventListener("play", onPlay);
      element.addEventListener("playing", onPlay);
      element.addEventListener("timeupdate", function () {
        // A medium started before it was wired (created in code) binds on its first progress.
        if (!s.target && !element.paused && !element.ended) onPlay();
        if (s.target !== element) return;
        var position = element.currentTime;
        if (isFinite(position) && position > s.lastTargetPosition + 0.01) {
          s.lastTargetPosition = position;
          s.lastTargetProgressAt = Date.now();
          if (!element.paused) markPlaying();
        }
      });
      element.addEventListener("error", function () {
        if (s.target !== element) return;
        forgetTarget(5000);
        post("warning", { code: "vk_target_media_error" });
      });
      element.addEventListener("ended", function () {
        if (s.target !== element) return;
        var duration = element.duration;
        if (isFinite(duration) && duration >= 10 && element.currentTime >= duration - 1.5) {
          stop(false);
          post("ended");
        } else {
          forgetTarget(5000);
          post("warning", { code: "vk_target_media_replaced" });
        }
      });
      if (!element.paused && !element.ended) onPlay();
    });
  }
  function targetSignal() {
    if (externallyPaused || s.stopped || !s.startIssuedAt) return false;
    if (targetPlays() || advancedRecently()) return true;
    var row = findRow();
    if (!row) return false;
    var session = "";
    try { session = navigator.mediaSession ? navigator.mediaSession.playbackState : ""; } catch (e) {}
    return rowLooksPlaying(row) || session === "playing";
  }
  function progressValues() {
    var row = findRow();
    var position = null, duration = null;
    if (s.target) {
      if (isFinite(s.target.currentTime) && s.target.currentTime >= 0) position = Math.round(s.target.currentTime * 1000);
      if (isFinite(s.target.duration) && s.target.duration >= 10) duration = Math.round(s.target.duration * 1000);
    }
    if (duration === null) duration = rowDurationMs(row);
    if (row && position === null && duration !== null) position = sliderPosition(row, duration);
    return { positionMs: position, durationMs: duration };
  }
  function publish() {
    var values = progressValues();
    var now = Date.now();
    if (values.durationMs !== null && Math.abs(values.durationMs - s.lastDurationPosted) > 500) {
      s.lastDurationPosted = values.durationMs;
      post("duration", { durationMs: values.durationMs });
    }
    if (now - s.lastProgressPostAt >= 800) {
      s.lastProgressPostAt = now;
      post("progress", { playing: targetSignal(), positionMs: values.positionMs, durationMs: values.durationMs });
    }
    return values;
  }
  function clickRow(row) {
    var candidates = [
      function (e) { return (e.getAttribute("data-task-click") || "").indexOf("playAudio") >= 0; },
      function (e) { return classIn(e, playClasses); },
      function (e) { return (e.getAttribute("data-testid") || "").indexOf("play") >= 0; },
      function (e) {
        var button = e.tagName === "BUTTON" || e.getAttribute("role") === "button";
        var label = e.getAttribute("aria-label") || "";
        return button && (label.indexOf("Воспроизвести") >= 0 || label.indexOf("Play") >= 0);
      },
      function (e) {
        var name = typeof e.className === "string" ? e.className : (e.className && e.className.baseVal) || "";
        return name.indexOf("play") >= 0 || name.indexOf("Play") >= 0;
      }
    ];
    var all = row.querySelectorAll("*");
    for (var c = 0; c < candidates.length; c++) {
      for (var i = 0; i < all.length; i++) {
        if (candidates[c](all[i]) && visible(all[i])) { all[i].click(); return true; }
      }
    }
    try { row.click(); return true; } catch (e) { return false; }
  }
  function requestExactPlay(minimumGap) {
    var gap = minimumGap === undefined ? 1700 : minimumGap;
    if (s.stopped || externallyPaused) { debug("exactPlayBlocked"); return false; }
    var row = findRow();
    if (!row) { debug("exactPlayMissingRow"); return false; }
    if (targetPlays()) { debug("exactPlayAlreadyPlaying"); return true; }
    var now = Date.now();
    if (now - s.lastControlAt < gap) { debug("exactPlayRateLimited"); return false; }
    s.lastControlAt = now;
    var boot = bootstrap();
    if (boot) { try { boot.quiesce(); } catch (e) {} } else allMedia().forEach(function (element) { try { element.pause(); } catch (e) {} });
    s.target = null;
    s.lastTargetProgressAt = 0;
    s.startIssuedAt = now;
    s.windowEndsAt = now + 7000;
    if (boot) { try { boot.setDesiredPaused(false); boot.arm(); } catch (e) {} }
    var clicked = clickRow(row);
    debug("exactPlayDispatch", { clicked: clicked, target: identityOf(row), rowLooksPlaying: rowLooksPlaying(row), rowLooksPaused: rowLooksPaused(row) });
    if (!clicked) {
      s.startIssuedAt = 0;
      s.windowEndsAt = 0;
      if (boot) { try { boot.disarm(); } catch (e) {} }
      return false;
    }
    post("warning", { code: "vk_exact_play_issued" });
    return true;
  }
  function signedOut() {
    var address = String(location.href).toLowerCase();
    if (address.indexOf(signInHost) >= 0 || address.indexOf("/login") >= 0 || address.indexOf("act=login") >= 0) return true;
    return !!document.querySelector("input[name=login],input[name=email],[data-testid*='login']");
  }
  function endInterval() { if (s.interval) { clearInterval(s.interval); s.interval = null; } }
  function stop(silence) {
    s.stopped = true;
    endInterval();
    if (silence) {
      var boot = bootstrap();
      if (boot) try { boot.pause(); } catch (e) {}
      allMedia().forEach(function (element) { try { element.pause(); } catch (e) {} });
    }
  }
  function tick() {
    if (s.stopped) return;
    wireMedia();
    var row = findRow();
    if (row) s.rowMissingSince = 0; else if (!s.rowMissingSince) s.rowMissingSince = Date.now();
    if (signedOut()) { stop(false); post("loginRequired"); return; }
    if (externallyPaused) { publish(); return; }
    if (targetSignal()) {
      markPlaying();
      var values = publish();
      if (s.everPlayed && values.durationMs !== null && values.durationMs >= 10000 && values.positionMs !== null &&
          values.positionMs >= values.durationMs - 900) {
        if (!s.nearEndSince) s.nearEndSince = Date.now();
        else if (Date.now() - s.nearEndSince >= 1000) { stop(false); post("ended"); }
      } else {
        s.nearEndSince = 0;
      }
      return;
    }
    publish();
    if (!row) {
      if (Date.now() - s.rowMissingSince > 5000) { post("warning", { code: "vk_exact_target_missing" }); s.rowMissingSince = Date.now(); }
      return;
    }
    if (!s.everPlayed) { requestExactPlay(); return; }
    if (!s.recoveryStartedAt) { s.recoveryStartedAt = Date.now(); return; }
    if (Date.now() - s.recoveryStartedAt >= 3200) {
      s.recoveryStartedAt = Date.now();
      post("warning", { code: "vk_exact_recover" });
      requestExactPlay();
    }
  }
  function pause() {
    if (s.stopped) return false;
    s.generation++;
    externallyPaused = true;
    s.recoveryStartedAt = 0;
    s.nearEndSince = 0;
    debug("pauseIntent");
    var paused = false, boot = bootstrap();
    if (boot) { try { boot.setDesiredPaused(true); paused = boot.pause() === true; } catch (e) {} }
    if (!paused) allMedia().forEach(function (element) { try { element.pause(); paused = true; } catch (e) {} });
    s.lastTargetProgressAt = 0;
    s.lastProgressPostAt = 0;
    publish();
    debug("pauseResult", { paused: paused });
    return paused || !!s.target || rowLooksPaused(findRow());
  }
  function resume() {
    if (s.stopped) return false;
    var generation = ++s.generation;
    var wasPaused = externallyPaused;
    externallyPaused = false;
    s.recoveryStartedAt = 0;
    s.nearEndSince = 0;
    var boot = bootstrap();
    if (boot) { try { boot.setDesiredPaused(false); boot.arm(); } catch (e) {} }
    if (!wasPaused && targetPlays() && advancedRecently()) { debug("resumeAlreadyProgressing"); return true; }
    var target = s.target;
    if (target && !target.ended) {
      applyVolume(target);
      var startPosition = target.currentTime;
      var current = function () { return !s.stopped && !externallyPaused && s.generation === generation && s.target === target; };
      var fallback = function (stage) {
        target.pause();
        s.target = null;
        s.lastTargetProgressAt = 0;
        s.lastControlAt = 0;
        s.windowEndsAt = Date.now() + 7000;
        debug(stage);
        requestExactPlay(0);
      };
      var verify = function (pass) {
        if (!current()) return;
        if (target.currentTime > startPosition + 0.025 || advancedRecently()) { debug("resumeProgressVerified", { pass: pass }); return; }
        if (pass === 1) { debug("resumeProgressPending"); setTimeout(function () { verify(2); }, 520); return; }
        debug("resumeProgressStalled");
        fallback("resumeProgressFallback");
      };
      try {
        var result = target.play();
        debug("resumeBoundMediaIssued");
        if (result && result.catch) result.catch(function () {
          if (!current()) return;
          debug("resumeBoundMediaRejected");
          s.target = null;
          debug("resumeRejectedFallback");
          requestExactPlay(0);
        });
        setTimeout(function () { verify(1); }, 180);
        return true;
      } catch (e) {
        debug("resumeBoundMediaFailed");
        s.target = null;
      }
    }
    if (wasPaused) s.lastControlAt = 0;
    debug("resumeExactRowFallback");
    return requestExactPlay(wasPaused ? 0 : 650);
  }

  window.__lumoraVkMusicSetVolume = function (volume) {
    var number = Number(volume);
    if (volume === null || volume === undefined || !isFinite(number)) return false;
    requestedVolume = Math.max(0, Math.min(1, number));
    var handled = false, boot = bootstrap();
    if (boot) try { handled = boot.setVolume(requestedVolume) === true; } catch (e) {}
    allMedia().forEach(function (element) { applyVolume(element); handled = true; });
    return handled;
  };
  window.__lumoraVkMusicPause = pause;
  window.__lumoraVkMusicResume = resume;
  window.__lumoraVkMusicSetPaused = function (paused) { return paused ? pause() : resume(); };
  window.__lumoraVkMusicKick = function () {
    if (s.stopped || externallyPaused) return false;
    s.lastControlAt = 0;
    return requestExactPlay();
  };
  window.__lumoraVkMusicSnapshot = function () {
    var row = findRow(), values = progressValues();
    return {
      requestedId: requestedId, pageIdentity: pageIdentity(), targetFound: !!row, targetIdentity: row ? identityOf(row) : null,
      targetStartIssued: s.startIssuedAt > 0, targetMediaBound: !!s.target, playing: targetSignal(), everPlayed: s.everPlayed,
      positionMs: values.positionMs, durationMs: values.durationMs, firstPlayingAt: s.firstPlayingAt, lastPlayingAt: s.lastPlayingAt,
      stopped: s.stopped, externallyPaused: externallyPaused, rowLooksPlaying: rowLooksPlaying(row), rowLooksPaused: rowLooksPaused(row)
    };
  };
  window.__lumoraVkMusicStop = function () { stop(true); return true; };

  s.interval = setInterval(tick, 300);
  wireMedia();
  post("ready", { bridgeVersion: 10, targetFound: !!findRow(), pageIdentity: pageIdentity() });
  debug("bridgeReady");
  if (!externallyPaused) requestExactPlay();
  return true;
})();
