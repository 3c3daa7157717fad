// Title, performer, duration and cover of the requested row.
(function () {
  var requestedId = __LUMORA_REQUESTED_ID__;
  var selectors = [".audio_item[data-audio]", ".audio_item[data-id]",
    "[data-task-click='SecondaryAttachment/playAudio'][data-audio]", "[data-audio][data-id]"];
  function strip(text) { return String(text || "").trim().replace(/^audio/i, "").trim(); }
  function identityOf(element) {
    var raw = element.getAttribute("data-audio");
    if (raw) {
      try {
        var data = JSON.parse(raw);
        if (Array.isArray(data) && data.length >= 2) return (String(data[1]) + "_" + String(data[0])).trim();
        if (data && typeof data === "object" && data.owner_id !== undefined && data.id !== undefined)
          return (String(data.owner_id) + "_" + String(data.id)).trim();
      } catch (e) {}
    }
    var names = ["data-id", "data-full-id", "data-audio-id"];
    for (var i = 0; i < names.length; i++) { var value = strip(element.getAttribute(names[i])); if (value) return value; }
    return null;
  }
  var row = null;
  for (var i = 0; i < selectors.length && !row; i++) {
    var rows = document.querySelectorAll(selectors[i]);
    for (var j = 0; j < rows.length; j++) if (identityOf(rows[j]) === requestedId) { row = rows[j]; break; }
  }
  if (!row) return { targetFound: false, requestedId: requestedId };
  function plain(value) {
    if (value === null || value === undefined) return null;
    var holder = document.createElement("div");
    holder.innerHTML = String(value);
    var text = (holder.textContent || "").trim();
    return text ? text : null;
  }
  function durationMs(value) {
    var number = Number(value);
    return value !== null && value !== undefined && value !== "" && isFinite(number) && number >= 10 ? Math.round(number * 1000) : null;
  }
  function lastEntry(value) {
    var list = Array.isArray(value) ? value : (typeof value === "string" ? value.split(",") : []);
    var found = null;
    list.forEach(function (entry) { var text = String(entry || "").trim(); if (text) found = text; });
    return found;
  }
  var title = null, author = null, duration = null, artwork = null;
  try {
    var data = JSON.parse(row.getAttribute("data-audio") || "null");
    if (Array.isArray(data)) {
      title = plain(data[3]); author = plain(data[4]); duration = durationMs(data[5]);
      artwork = typeof data[14] === "string" ? lastEntry(data[14]) : null;
    } else if (data && typeof data === "object") {
      title = plain(data.title !== undefined ? data.title : data.name);
      author = plain(data.artist !== undefined ? data.artist : data.performer !== undefined ? data.performer : data.author);
      duration = durationMs(data.duration !== undefined ? data.duration : data.duration_s !== undefined ? data.duration_s : data.durationSeconds);
      var keys = ["cover_url", "coverUrl", "artwork_url", "artworkUrl", "track_covers"];
      for (var k = 0; k < keys.length; k++) if (data[keys[k]] !== undefined && data[keys[k]] !== null) { artwork = lastEntry(data[keys[k]]); break; }
    }
  } catch (e) {}
  function firstText(classes, fragments) {
    var nodes = row.querySelectorAll(classes.map(function (name) { return "." + name; }).join(","));
    for (var i = 0; i < nodes.length; i++) { var text = (nodes[i].textContent || "").trim(); if (text) return text; }
    var all = row.querySelectorAll("*");
    for (var j = 0; j < all.length; j++) {
      var name = typeof all[j].className === "string" ? all[j].className : "";
      if (fragments.some(function (f) { return name.indexOf(f) >= 0; })) {
        var value = (all[j].textContent || "").trim();
        if (value) return value;
      }
    }
    return null;
  }
  if (!title) title = firstText(["audio_item__title", "ai_title", "audio_row__title_inner", "audio_row__title"], ["title", "Title"]);
  if (!author) author = firstText(["audio_item__performer", "ai_artist", "audio_row__performers", "audio_row__performer"], ["artist", "Artist", "performer"]);
  if (duration === null) {
    var text = firstText(["audio_item__duration", "ai_dur", "audio_row__duration"], ["duration"]);
    if (text) {
      var parts = text.split(":");
      if ((parts.length === 2 || parts.length === 3) && parts.every(function (p) { return /^\d+$/.test(p.trim()); })) {
        var total = parts.reduce(function (sum, p) { return sum * 60 + Number(p); }, 0);
        if (total >= 10) duration = total * 1000;
      }
    }
  }
  if (!artwork) {
    var image = row.querySelector("img");
    if (image) artwork = image.currentSrc || image.src || null;
    if (!artwork) {
      var styled = row.querySelectorAll("[style]");
      for (var m = 0; m < styled.length && !artwork; m++) {
        var match = /url\(\s*['"]?([^'")]+)['"]?\s*\)/.exec(styled[m].style.backgroundImage || "");
        if (match) artwork = match[1];
      }
    }
  }
  return { targetFound: true, targetIdentity: identityOf(row), title: title, author: author, artworkUrl: artwork, durationMs: duration };
})();
