/*
 * Stands in for the link player's web views and media players in tests, keeping what it is asked
 * in public members instead of loading or playing anything. The backends object is the factory:
 * the code under test gets its views and players there, and the test reaches the newest one to
 * read what was recorded or raise its signals. Views share the factory's one script handler, so
 * replacing it also affects views already made, and the factory must outlive any view that may
 * still run a script.
 */
#pragma once

#include "features/music_links/application/music_link_media_player.h"
#include "features/music_links/application/music_link_web_view.h"

#include "core/common/completion.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

// A web view that records what the link player asks of it; page scripts are
// answered by the test's handler.
class FakeMusicLinkWebView final : public MusicLinkWebView {
public:
    using Answer = std::function<Json(const QString &script)>;

    explicit FakeMusicLinkWebView(Answer *answer) : _answer(answer) {}

    QCoro::Task<void> initialize() override
    {
        if (failInitialize)
            co_await std::suspend_always{}; // never completes: the time limit decides
        initialized = true;
    }
    // Disposal leaves `initialized` set, so both flags are needed to report a disposed view as not
    // ready.
    bool isInitialized() const override { return initialized && !disposed; }
    void setBackgroundColor(QColor color) override { background = color; }
    void setUserAgent(const QString &agent) override { userAgent = agent; }
    void setLayoutSize(QSize size) override { layoutSize = size; }
    void addDocumentScript(const QString &source, bool childFrames) override
    {
        documentScripts.append(source);
        if (childFrames)
            childFrameScripts.append(source);
    }
    // Only stored, for the test to call: load() does not consult it.
    void setPageRule(std::function<bool(const QUrl &)> allows) override { pageRule = std::move(allows); }
    QUrl address() const override { return shown; }
    QCoro::Task<void> load(QUrl url) override
    {
        loaded = url;
        shown = url;
        co_return;
    }
    QCoro::Task<Json> runScript(QString source) override
    {
        // Recorded before any waiting, so a script still held at the gate already counts in
        // countOf().
        scripts.append(source);
        if (heldScripts && (!holdsOnly || holdsOnly(source))) {
            // Answered when the test settles the gate; nothing of this view
            // is touched afterwards, as it may be gone by then.
            const Completion gate = *heldScripts;
            // The gate copy lives in the coroutine frame, so resuming does not read `heldScripts`;
            // the fixed null answer likewise avoids `_answer`, which is a member.
            co_await gate.wait();
            co_return Json(nullptr);
        }
        // Both checks matter: the pointer may be null, and calling an empty std::function throws.
        co_return (_answer && *_answer) ? (*_answer)(source) : Json(nullptr);
    }
    QCoro::Task<void> stop() override
    {
        stopped = true;
        co_return;
    }
    QCoro::Task<void> dispose() override
    {
        disposed = true;
        co_return;
    }
    QWidget *widget() const override { return nullptr; }

    // What a page script would hand over.
    void post(const QString &text) { Q_EMIT pageMessage(text); }
    // Matches whole strings: after "a()", "a()" and "a();", the count of "a()" is 2.
    int countOf(const QString &script) const { return static_cast<int>(scripts.count(script)); }

    bool failInitialize = false;
    // Scripts wait for this gate, and fail when it fails: every script, or
    // those `holdsOnly` names.
    const Completion *heldScripts = nullptr;
    std::function<bool(const QString &)> holdsOnly;
    bool initialized = false;
    bool disposed = false;
    bool stopped = false;
    QColor background;
    QString userAgent;
    QSize layoutSize;
    QUrl loaded;
    // The document the view shows now: what it loaded, or what a test puts there.
    QUrl shown;
    std::function<bool(const QUrl &)> pageRule;
    QStringList documentScripts;
    QStringList childFrameScripts;
    QStringList scripts;

private:
    Answer *_answer;
};

// A media player that plays nothing; the test drives its signals.
class FakeMusicLinkMediaPlayer final : public MusicLinkMediaPlayer {
public:
    QCoro::Task<void> open(QUrl address) override
    {
        opened = address;
        co_return;
    }
    QCoro::Task<void> play() override
    {
        ++plays;
        playing = true;
        co_return;
    }
    QCoro::Task<void> pause() override
    {
        ++pauses;
        playing = false;
        co_return;
    }
    QCoro::Task<void> stop() override
    {
        stopped = true;
        co_return;
    }
    QCoro::Task<void> dispose() override
    {
        disposed = true;
        co_return;
    }
    QCoro::Task<void> setVolume(double percent) override
    {
        volume = percent;
        co_return;
    }
    QCoro::Task<void> setMuted(bool value) override
    {
        muted = value;
        co_return;
    }
    // After play() this is still false unless the test sets `reportsPlaying`; pause() makes it
    // false either way.
    bool isPlaying() const override { return playing && reportsPlaying; }
    qint64 positionMs() const override { return 0; }
    std::optional<qint64> durationMs() const override { return std::nullopt; }
    double volumePercent() const override { return volume; }

    // Raises the signal only; `playing` keeps its value.
    void emitPlaying(bool value) { Q_EMIT playingChanged(value); }
    void emitCompleted() { Q_EMIT completedChanged(true); }
    void emitDuration(qint64 ms) { Q_EMIT durationChanged(ms); }
    void emitError(const QString &text) { Q_EMIT errorOccurred(text); }

    QUrl opened;
    int plays = 0;
    int pauses = 0;
    bool playing = false;
    bool reportsPlaying = false;
    bool stopped = false;
    bool disposed = false;
    // Negative until setVolume() is first called.
    double volume = -1;
    // Empty until setMuted() is called, which tells "never asked" from "asked to unmute".
    std::optional<bool> muted;
};

class FakeMusicLinkBackends final : public MusicLinkPlaybackBackends {
public:
    QCoro::Task<void> ensureWebViewsReady() override { co_return; }
    MusicLinkWebView *createWebView() override
    {
        auto *view = new FakeMusicLinkWebView(&answer);
        // Copied at creation and not reset, so it applies to each new view until the test clears
        // it.
        view->failInitialize = failNextInitialize;
        views.append(view);
        return view;
    }
    MusicLinkMediaPlayer *createMediaPlayer() override
    {
        auto *player = new FakeMusicLinkMediaPlayer;
        players.append(player);
        return player;
    }
    // Null if no view was made or the newest is destroyed; it does not fall back to an older one.
    FakeMusicLinkWebView *lastView() const { return views.isEmpty() ? nullptr : views.last().data(); }
    FakeMusicLinkMediaPlayer *lastPlayer() const { return players.isEmpty() ? nullptr : players.last().data(); }

    FakeMusicLinkWebView::Answer answer;
    bool failNextInitialize = false;
    // QPointer entries turn null when their object is deleted but stay listed, so the size still
    // counts the views created.
    QList<QPointer<FakeMusicLinkWebView>> views;
    QList<QPointer<FakeMusicLinkMediaPlayer>> players;
};
