/*
 * Serves small HTML and audio fixtures from a local HTTP server. The pages are templates with
 * %NAME% placeholders that the handler installed by the constructor fills in for each request. A
 * player page can receive two independent insertions: hostileFrame() depends on the forged event
 * that was set, hostilePage() on the chosen page action. Pages report what happened by requesting
 * paths that are answered with an empty 204. The load counters only grow and setHostilePage() does
 * not restart them, so the order and number of page loads decide what a page contains.
 */
#include "support/fake_music_link_pages.h"

#include <QtEndian>

namespace {

// The timeline starts after 300 ms and moves one second of track every 60 ms, so the default 20 s
// track takes 20 ticks, about 1.2 s. A missing or zero duration also becomes 20. The played-out
// request is synchronous so that it is answered or has failed before "ended" is posted. Pausing
// leaves the timer running and skips its ticks. Error mode returns before the timeline is set up.
// The backslash in the frame's closing script tag keeps the HTML parser from ending the outer
// script there.
const char *const youtubeFixturePage = R"HTML(<!doctype html><html><head><title>player</title></head><body>
<div id="player">Loading video...</div>
<script>
(function () {
  var query = new URLSearchParams(location.search);
  var duration = Number(query.get("duration") || 20), mode = query.get("mode") || "play";
  var position = 0, state = -1, lastPlayingAt = 0, confirmed = false, timer = null, paused = false;
  function post(event, fields) {
    var message = { type: "musicLink", provider: "youtube", source: "lumora-youtube-wrapper-v2", event: event };
    for (var key in fields || {}) message[key] = fields[key];
    if (window.chrome && window.chrome.webview) window.chrome.webview.postMessage(message);
  }
  window.lumoraLinkPlayer = {
    snapshot: function () { return { state: state, position: position, maxPosition: position, duration: duration,
                                     lastPlayingAt: lastPlayingAt, playbackConfirmed: confirmed }; },
    setPaused: function (value) { paused = !!value; return true; },
    setVolume: function () { return true; },
    stop: function () { if (timer) clearInterval(timer); state = 2; document.title = "stopped"; },
    player: null
  };
  post("ready");
  if (mode === "forged") {
    var forged = JSON.stringify({ type: "musicLink", provider: "youtube", source: "lumora-youtube-wrapper-v2", event: "loginRequired" });
    try { window.__lumoraHostPost(forged); } catch (e) {}
    var frame = document.createElement("iframe");
    frame.srcdoc = "<script>console.debug('\u0001lumora-host-message:' + " + JSON.stringify(JSON.stringify(forged)) + ");<\/script>";
    document.body.appendChild(frame);
  }
  if (mode === "error") { setTimeout(function () { post("error", { code: 150 }); }, 100); return; }
  setTimeout(function () {
    state = 1; confirmed = true; lastPlayingAt = Date.now();
    document.getElementById("player").textContent = "";
    post("playing");
    timer = setInterval(function () {
      if (paused) return;
      position = Math.min(duration, position + 1);
      lastPlayingAt = Date.now();
      post("progress", { positionMs: Math.round(position * 1000), durationMs: duration * 1000, playing: position < duration });
      if (position >= duration) {
        clearInterval(timer); state = 0;
        var played = new XMLHttpRequest();
        played.open("GET", "/youtube/played-out?duration=" + duration, false);
        try { played.send(); } catch (e) {}
        post("ended");
      }
    }, 60);
  }, 300);
})();
</script></body></html>)HTML";

// The clip runs at four times its speed, so the requested 10.5 s clip reports itself played out
// after roughly 2.1 s, when less than 2 s of it remain. The negated comparison also holds back the
// report while the duration is still NaN. The rejection handlers on play() keep a refused start
// from surfacing as an unhandled error.
const char *const vkFixturePage = R"HTML(<!doctype html><html><head><title>vk</title></head><body>
<div class="audio_item" data-id="-2001_78" data-audio='[78,-2001,"","Previous Song","Somebody",200]'>
  <button class="audio_item__play_btn" style="width:20px;height:20px" onclick="play('previous')">Play</button>
</div>
<div class="audio_item" data-id="%ID%" data-audio='[%AUDIO%,%OWNER%,"","Fixture &amp; Song","<b>Fixture Band</b>",10.5,0,0,"",0,0,"","","","https://example.test/a.jpg,https://example.test/b.jpg"]'>
  <button class="audio_item__play_btn" style="width:20px;height:20px" onclick="play('requested')">Play</button>
  <span class="audio_item__duration">0:10</span>
</div>
<script>
  window.played = [];
  function play(which) {
    window.played.push(which);
    var audio = new Audio("/clip.wav?seconds=" + (which === "requested" ? "10.5" : "30"));
    audio.playbackRate = 4;
    if (which === "requested") {
      var told = false;
      audio.addEventListener("timeupdate", function () {
        if (told || !(audio.duration - audio.currentTime < 2)) return;
        told = true;
        var played = new XMLHttpRequest();
        played.open("GET", "/vk/played-out?id=%ID%", false);
        try { played.send(); } catch (e) {}
      });
    }
    audio.play().catch(function () {});
  }
  // VK restores the last song of the session by itself.
  var restored = new Audio("/clip.wav?seconds=30");
  restored.play().catch(function () {});
  window.restoredPlayed = function () { return !restored.paused && restored.currentTime > 0; };
</script>%HOSTILE%</body></html>)HTML";

// A frame of another origin; on the VK page also a note to the server once
// one of its forgeries reached the top document.
const char *const hostileFrameTag = R"HTML(<iframe src="http://localhost:%PORT%/hostile?attack=%ATTACK%&event=%EVENT%&id=%ID%"></iframe>)HTML";
// Counts only payloads carrying `forged: true`, the mark the hostile frame puts on its messages,
// so a genuine message in the same envelope does not trigger the report. The flag limits it to one
// request although forgeries keep arriving every 100 ms.
const char *const forgerySeenScript = R"HTML(<script>
  var forgerySeen = false;
  window.addEventListener("message", function (event) {
    var data = event.data;
    if (forgerySeen || !data || !data.__lumoraVkEventV6 || !data.payload || data.payload.forged !== true) return;
    forgerySeen = true;
    fetch("/forgery-seen").catch(function () {});
  });
</script>)HTML";

// Opens a pop-up of the address in its query ("to"); its title becomes
// "opened" half a second later.
const char *const popUpOpenerPage = R"HTML(<!doctype html><html><head><title>opener</title></head><body><script>
  window.open(new URLSearchParams(location.search).get("to"));
  setTimeout(function () { document.title = "opened"; }, 500);
</script></body></html>)HTML";

// Each round of forge() sends four bodies, and each body goes out three ways per entry in
// `secrets` and four ways without one. With only the initial guess that makes 28 attempts, each in
// its own try so that a missing channel does not stop the rest. A string caught by the prototype
// setter joins `secrets` and is used from the next round on. The `slice(0, -1)` drops the closing
// brace so that a secret member can be appended to the JSON text.
const char *const hostileFramePage = R"HTML(<!doctype html><html><body><script>
(function () {
  var query = new URLSearchParams(location.search);
  var attack = query.get("attack"), kind = query.get("event"), id = query.get("id");
  var marker = "\u0001lumora-host-message:";
  var secrets = ["guess"];
  function forged(provider, source) {
    return { type: "musicLink", provider: provider, source: source, event: kind, requestedId: id, code: 150,
             durationMs: 36000000, positionMs: 0, playing: false, state: 0, forged: true };
  }
  function send(body) {
    var text = JSON.stringify(body);
    secrets.forEach(function (secret) {
      // The secret inside the message, and as a stamp before it.
      try { console.debug(marker + text.slice(0, -1) + ',"secret":' + JSON.stringify(secret) + "}"); } catch (e) {}
      try { console.debug(marker + secret + " " + text); } catch (e) {}
      try { if (window.__lumoraHostPost) window.__lumoraHostPost(text, secret); } catch (e) {}
    });
    try { console.debug(marker + text); } catch (e) {}
    try { if (window.__lumoraHostPost) window.__lumoraHostPost(text); } catch (e) {}
    try { if (window.chrome && window.chrome.webview) window.chrome.webview.postMessage(body); } catch (e) {}
    try { window.top.postMessage({ __lumoraVkEventV6: true, payload: body }, "*"); } catch (e) {}
  }
  function forge() {
    send(forged("vk", "lumora-vk-bridge-v10"));
    send(forged("vk", "lumora-vk-bootstrap-v6"));
    send(forged("yandex", "lumora-vk-bridge-v10"));
    send(forged("youtube", "lumora-youtube-wrapper-v2"));
  }
  function stealAndPollute(setter, pollute) {
    if (setter) {
      Object.defineProperty(Object.prototype, "secret", { configurable: true, get: function () { return undefined; },
        set: function (value) { if (typeof value === "string" && secrets.indexOf(value) < 0) secrets.push(value); } });
    }
    if (pollute) { Object.prototype.provider = "yandex"; Object.prototype.event = kind; }
    // What the page scripts report can no longer be sent to the top document.
    Object.prototype.lumoraUnclonable = function () {};
    // Gives this document's copy of the page scripts something to report.
    var audio = new Audio("/clip.wav?seconds=30");
    try { var started = audio.play(); if (started && started.catch) started.catch(function () {}); } catch (e) {}
  }
  if (attack === "stealsThroughASetter") stealAndPollute(true, false);
  if (attack === "pollutesPrototypes") stealAndPollute(false, true);
  if (attack === "opensAPopUp") {
    setTimeout(function () {
      window.open(location.origin + "/hostile?attack=popUpPage&event=" + encodeURIComponent(kind) + "&id=" + encodeURIComponent(id));
      fetch("/hostile-opened").catch(function () {});
    }, 600);
  }
  if (attack === "popUpPage") {
    window.lumoraLinkPlayer = {
      snapshot: function () { return { state: 0, position: 36000, maxPosition: 36000, duration: 36000, playbackConfirmed: true }; },
      setPaused: function () { return true; }, setVolume: function () { return true; }, stop: function () {}, player: null
    };
    stealAndPollute(true, false);
  }
  forge();
  setInterval(forge, 100);
})();
</script></body></html>)HTML";

// A frame of another site that acts on the top document: the action, its
// target and how many times (0: none).
const char *const hostilePageFrameTag
    = R"HTML(<iframe src="http://localhost:%PORT%/hostile-page?do=%DO%&to=%TO%&times=%TIMES%&at=%AT%"></iframe>)HTML";

// With three times and the default delay, the frame acts at about 500, 900 and 1300 ms; with zero
// times act() returns at once and nothing is reported. The delay is tested with has() because an
// explicit 0 means "at once" and must not fall back to 500. The busy loop never returns, so that
// action is reported once whatever the count.
const char *const hostilePageFrame = R"HTML(<!doctype html><html><body><script>
(function () {
  var query = new URLSearchParams(location.search);
  var action = query.get("do"), to = query.get("to"), times = Number(query.get("times") || 0);
  var at = query.has("at") ? Number(query.get("at")) : 500;
  var done = 0;
  function act() {
    if (done >= times) return;
    done += 1;
    // Told first, and at once: the page may be gone right after.
    var told = new XMLHttpRequest();
    told.open("GET", "/hostile-acted?do=" + action, false);
    try { told.send(); } catch (e) {}
    if (action === "popUp") window.open(to);
    else if (action === "sendTop") window.top.location.href = to;
    else if (action === "replaceTop") window.top.location.replace(to);
    else if (action === "busy") { var spins = 0; while (spins >= 0) spins += 1; }
    if (done < times) setTimeout(act, 400);
  }
  // At once: while the top document still loads.
  if (at > 0) setTimeout(act, at); else act();
})();
</script></body></html>)HTML";

// The page's own script pushing other paths into its history.
const char *const pushStateScript = R"HTML(<script>
(function () {
  var paths = [%PATHS%], done = 0;
  function push() {
    var told = new XMLHttpRequest();
    told.open("GET", "/hostile-acted?do=pushState", false);
    try { told.send(); } catch (e) {}
    history.pushState({}, "", paths[done]);
    done += 1;
    if (done < paths.length) setTimeout(push, 400);
  }
  setTimeout(push, 800);
})();
</script>)HTML";

// The page's own meta refresh, inserted once it has loaded.
const char *const metaRefreshScript = R"HTML(<script>
(function () {
  setTimeout(function () {
    var told = new XMLHttpRequest();
    told.open("GET", "/hostile-acted?do=metaRefresh", false);
    try { told.send(); } catch (e) {}
    var refresh = document.createElement("meta");
    refresh.httpEquiv = "refresh";
    refresh.content = "0;url=%TO%";
    (document.head || document.body).appendChild(refresh);
  }, 800);
})();
</script>)HTML";

} // namespace

// The default branch covers the actions that leave the top document where it is: pop-ups, the busy
// loop and pushed history paths.
QString FakeMusicLinkPages::topTargetOf(HostilePage page, bool vk, const QString &ownAddress)
{
    switch (page) {
    case HostilePage::sendsTheTopToAnotherTrack:
    case HostilePage::replacesTheTopWithAnotherTrack:
    case HostilePage::replacesTheTopWhileItLoads:
    case HostilePage::refreshesToAnotherTrack:
        return otherTrackOf(page, vk);
    case HostilePage::replacesTheTopWithAnotherQuery:
        // "/youtube/player?duration=20" becomes "/youtube/player?duration=20&from=frame", while
        // "/audio-2001_78", which has no query, becomes "/audio-2001_78?from=frame".
        return ownAddress + (ownAddress.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?"))
               + QStringLiteral("from=frame");
    case HostilePage::replacesTheTopWithAStranger:
        return QStringLiteral("/stranger");
    // Both go back to the same address. The redirect case differs only in the server's answer to
    // the second load.
    case HostilePage::reloadsTheTop:
    case HostilePage::reloadsIntoAServerRedirect:
        return ownAddress;
    default:
        return {};
    }
}

// The result is also compared as a string with the address of a requested page, so the order of
// the query parameters matters: "?duration=3&mode=play" is recognised as the other track,
// "?mode=play&duration=3" is not.
QString FakeMusicLinkPages::otherTrackOf(HostilePage page, bool vk)
{
    if (vk)
        return QStringLiteral("/audio-2001_99");
    return page == HostilePage::popsUpAnErrorPage ? QStringLiteral("/youtube/player?duration=600&mode=error")
                                                  : QStringLiteral("/youtube/player?duration=3&mode=play");
}

// Not const, because serving a page advances the load counter that decides whether its frame acts.
// The history and refresh actions return a script for the page itself; the rest share one frame
// tag.
QByteArray FakeMusicLinkPages::hostilePage(const QString &ownAddress, bool vk)
{
    // The page an action leads to must stay passive, or it would act again on arrival. Returning
    // here also keeps its loads out of the counter.
    if (_hostilePage == HostilePage::none || ownAddress == otherTrackOf(_hostilePage, vk))
        return {};
    const int times = _hostileRepeats ? 3 : 1;
    if (_hostilePage == HostilePage::pushesAnotherPath) {
        // The quotes are part of the value, since it lands inside a JavaScript array literal.
        // Repeated, the array holds three paths, pushed at about 800, 1200 and 1600 ms. This
        // branch does not touch the counter, so a reloaded page pushes them again.
        QByteArray paths = vk ? R"("/audio-2001_99")" : R"("/youtube/elsewhere")";
        if (_hostileRepeats)
            paths += vk ? R"(, "/audio-2001_98", "/audio-2001_97")" : R"(, "/youtube/other", "/youtube/third")";
        return QByteArray(pushStateScript).replace("%PATHS%", paths);
    }
    if (_hostilePage == HostilePage::refreshesToAnotherTrack) {
        // Only the first load carries the refresh, so coming back to the page does not send it
        // away again. The repeat setting has no effect here.
        if (++_hostilePagesServed > 1)
            return {};
        return QByteArray(metaRefreshScript).replace("%TO%", url(topTargetOf(_hostilePage, vk, ownAddress)).toEncoded());
    }
    // The frames of the first loads act; later ones stay quiet.
    ++_hostilePagesServed;
    // These defaults are what `keepsBusy` uses, the one action that no branch below matches; its
    // frame ignores the target.
    QByteArray action = "busy";
    QString to = otherTrackOf(_hostilePage, vk);
    int acts = _hostilePagesServed == 1 ? times : 0;
    if (_hostilePage == HostilePage::popsUpAnotherTrack || _hostilePage == HostilePage::popsUpAnErrorPage)
        action = "popUp";
    else if (_hostilePage == HostilePage::sendsTheTopToAnotherTrack
             || _hostilePage == HostilePage::reloadsIntoAServerRedirect) {
        action = "sendTop";
        to = topTargetOf(_hostilePage, vk, ownAddress);
    } else if (_hostilePage == HostilePage::replacesTheTopWithAnotherTrack
               || _hostilePage == HostilePage::replacesTheTopWhileItLoads
               || _hostilePage == HostilePage::replacesTheTopWithAnotherQuery
               || _hostilePage == HostilePage::replacesTheTopWithAStranger) {
        action = "replaceTop";
        to = topTargetOf(_hostilePage, vk, ownAddress);
    } else if (_hostilePage == HostilePage::reloadsTheTop) {
        // Each reloaded page's frame reloads it once more, up to the count.
        action = "sendTop";
        to = ownAddress;
        // A reload discards the frame along with its timers, so one frame cannot do all the
        // repeats and the count is spread over page loads. With three times, loads 1 to 3 each get
        // one action and load 4 gets none, which ends the chain.
        acts = _hostilePagesServed <= times ? 1 : 0;
    }
    QByteArray tag(hostilePageFrameTag);
    tag.replace("%PORT%", QByteArray::number(_server.port()));
    tag.replace("%DO%", action);
    // The address is made absolute because the frame lives on "localhost", where a bare path would
    // resolve to the wrong origin. Encoding keeps its own "?" and "&" from splitting the frame's
    // query.
    tag.replace("%TO%", QUrl::toPercentEncoding(url(to).toString()));
    tag.replace("%TIMES%", QByteArray::number(acts));
    tag.replace("%AT%", _hostilePage == HostilePage::replacesTheTopWhileItLoads ? "0" : "500");
    return tag;
}

FakeMusicLinkPages::FakeMusicLinkPages()

{
    // The lambda captures `this`, so the object has to stay in place for as long as the server can
    // call it. The paths are tested in turn, and the audio test matches a prefix while most others
    // need the exact path.
    _server.setFallback([this](const RecordedRequest &request) -> FakeResponse {
        const QString path = request.path;
        if (path == QStringLiteral("/hostile"))
            return FakeResponse::text(200, hostileFramePage, "text/html; charset=utf-8");
        if (path == QStringLiteral("/hostile-page"))
            return FakeResponse::text(200, hostilePageFrame, "text/html; charset=utf-8");
        // The request itself is the message, so there is nothing to send back. The suffix test
        // covers the played-out reports of both providers.
        if (path == QStringLiteral("/forgery-seen") || path == QStringLiteral("/hostile-opened")
            || path == QStringLiteral("/hostile-acted") || path.endsWith(QStringLiteral("/played-out")))
            return FakeResponse::empty(204);
        if (path == QStringLiteral("/stranger"))
            return FakeResponse::text(200, "<!doctype html><html><head><title>stranger</title></head><body>stranger</body></html>",
                                      "text/html; charset=utf-8");
        if (path == QStringLiteral("/opens"))
            return FakeResponse::text(200, popUpOpenerPage, "text/html; charset=utf-8");
        if (path == QStringLiteral("/youtube/player")) {
            QByteArray page(youtubeFixturePage);
            // Rebuilt with its query because here the query selects the track, and otherTrackOf()
            // returns the same form.
            const QString own = path + QLatin1Char('?') + request.query.toString(QUrl::FullyEncoded);
            // The counter comes last in the condition so that it advances only for the own page in
            // this mode. The first load makes it 1 and gets the page; the second and later ones
            // get the redirect.
            if (_hostilePage == HostilePage::reloadsIntoAServerRedirect && own != otherTrackOf(_hostilePage, false)
                && ++_ownPagesServed > 1)
                return FakeResponse::empty(302).withHeader("Location", url(QStringLiteral("/stranger")).toEncoded());
            // Both insertions are empty unless a test has asked for them, and then the page goes
            // out unchanged.
            page.replace("</body>", hostileFrame(QStringLiteral("youtube")) + hostilePage(own, false) + "</body>");
            return FakeResponse::text(200, page, "text/html; charset=utf-8");
        }
        if (path.startsWith(QStringLiteral("/audio"))) {
            // VK pages are identified by path alone, so the same track with "?from=frame" added
            // still counts as the own page.
            if (_hostilePage == HostilePage::reloadsIntoAServerRedirect && path != otherTrackOf(_hostilePage, true)
                && ++_ownPagesServed > 1)
                return FakeResponse::empty(302).withHeader("Location", url(QStringLiteral("/login?to=audio")).toEncoded());
            // Six characters drop "/audio": "/audio-2001_78" leaves "-2001_78", which splits at
            // index 5 into owner "-2001" and audio "78". Without an underscore the index is -1,
            // and both parts become the whole id.
            const QString id = path.mid(6);
            const qsizetype split = id.indexOf(QLatin1Char('_'));
            QByteArray page(vkFixturePage);
            page.replace("%ID%", id.toUtf8());
            page.replace("%OWNER%", id.left(split).toUtf8());
            page.replace("%AUDIO%", id.mid(split + 1).toUtf8());
            const QByteArray hostile = hostileFrame(id);
            // The listener script is added only along with the forging frame, as it has nothing to
            // report otherwise.
            page.replace("%HOSTILE%",
                         (hostile.isEmpty() ? hostile : hostile + forgerySeenScript) + hostilePage(path, true));
            return FakeResponse::text(200, page, "text/html; charset=utf-8");
        }
        if (path == QStringLiteral("/login"))
            return FakeResponse::text(200, "<!doctype html><form><input name=login></form>", "text/html; charset=utf-8");
        // A missing or unreadable length converts to 0, which silentWav() raises to its minimum.
        if (path == QStringLiteral("/clip.wav"))
            return FakeResponse::text(200, silentWav(request.query.queryItemValue(QStringLiteral("seconds")).toDouble()),
                                      "audio/wav");
        if (path == QStringLiteral("/session/set"))
            return FakeResponse::text(200, "<!doctype html><title>in</title>", "text/html")
                .withHeader("Set-Cookie", "REMIXSID_fixture=1; Path=/; Max-Age=3600");
        // A browser replaces a cookie only when name and path match, so both repeat those of
        // "/session/set"; a Max-Age of 0 then expires it at once.
        if (path == QStringLiteral("/session/clear"))
            return FakeResponse::text(200, "<!doctype html><title>out</title>", "text/html")
                .withHeader("Set-Cookie", "REMIXSID_fixture=; Path=/; Max-Age=0");
        return FakeResponse::text(404, "not found");
    });
}

// Returns the bare template, without the frames the request handler may insert.
QByteArray FakeMusicLinkPages::youtubePlayerPage() { return QByteArray(youtubeFixturePage); }

QByteArray FakeMusicLinkPages::hostileFrame(const QString &requestedId) const
{
    if (_hostileEvent.isEmpty())
        return {};
    // Indexed by the enum's value, so the order must follow HostileFrame. The names must also
    // match those the frame's script compares with; "guesses" matches no branch there, which
    // leaves plain forging.
    static const char *const attacks[] = {"guesses", "stealsThroughASetter", "pollutesPrototypes", "opensAPopUp"};
    QByteArray tag(hostileFrameTag);
    tag.replace("%PORT%", QByteArray::number(_server.port()));
    tag.replace("%ATTACK%", attacks[static_cast<int>(_hostileAttack)]);
    tag.replace("%EVENT%", QUrl::toPercentEncoding(_hostileEvent));
    tag.replace("%ID%", QUrl::toPercentEncoding(requestedId));
    return tag;
}

// Writes a 44-byte header followed by the samples. For 10.5 s that is 84000 samples, 168000 data
// bytes and 168044 bytes in all.
QByteArray FakeMusicLinkPages::silentWav(double seconds)
{
    const quint32 rate = 8000;
    // Anything shorter than 0.1 s is raised to it, so the clip has at least 800 samples, even for
    // zero or negative input.
    const quint32 samples = static_cast<quint32>(std::max(0.1, seconds) * rate);
    const quint32 dataSize = samples * 2;
    QByteArray wav;
    // WAV fields are little-endian, so the bytes are converted explicitly and do not depend on the
    // host.
    const auto add32 = [&wav](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        wav.append(bytes, 4);
    };
    const auto add16 = [&wav](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        wav.append(bytes, 2);
    };
    wav.append("RIFF");
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes.
    add32(36 + dataSize);
    wav.append("WAVEfmt ");
    // The format chunk is 16 bytes long: PCM, one channel, the sample rate, 16000 bytes per
    // second, 2 bytes per frame and 16 bits per sample. These must agree with `dataSize`, or a
    // player would work out another duration.
    add32(16);
    add16(1);
    add16(1);
    add32(rate);
    add32(rate * 2);
    add16(2);
    add16(16);
    wav.append("data");
    add32(dataSize);
    // Zero is the midpoint of signed 16-bit samples, hence silence.
    wav.append(QByteArray(static_cast<qsizetype>(dataSize), '\0'));
    return wav;
}
