/*
 * Implements three web interfaces with no engine behind them, so callers can hold an ordinary
 * object of the expected type. Plain setters accept their arguments and drop them, queries give
 * fixed empty answers, and failure can be reported only through the coroutines. Each object keeps
 * its own reason text from construction and adds no other state.
 */
#pragma once

#include "features/apple_music/application/apple_music_player_view.h"
#include "features/music_links/application/music_link_web_view.h"
#include "features/music_links/application/vk_browser_cookies.h"

// Stand-ins for the web pages while the web engine module cannot be loaded
// (a damaged or partial install): each fails where the real one would
// start, with the reason, so the screens say so instead of failing later.

class UnavailableMusicLinkWebView final : public MusicLinkWebView {
public:
    explicit UnavailableMusicLinkWebView(QString reason) : _reason(std::move(reason)) {}

    QCoro::Task<void> initialize() override;
    // Stays false even after initialize() was awaited, so nothing may wait for it to turn true.
    bool isInitialized() const override { return false; }
    void setBackgroundColor(QColor) override {}
    void setUserAgent(const QString &) override {}
    void setLayoutSize(QSize) override {}
    void addDocumentScript(const QString &, bool) override {}
    void setPageRule(std::function<bool(const QUrl &)>) override {}
    // An empty, invalid QUrl, whatever was passed to load().
    QUrl address() const override { return {}; }
    QCoro::Task<void> load(QUrl url) override;
    QCoro::Task<Json> runScript(QString source) override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> dispose() override;
    // No widget is ever made: callers must check for null before placing it in a layout.
    QWidget *widget() const override { return nullptr; }

private:
    QString _reason;
};

class UnavailableAppleMusicPlayerView final : public AppleMusicPlayerView {
public:
    explicit UnavailableAppleMusicPlayerView(QString reason) : _reason(std::move(reason)) {}

    QCoro::Task<void> initialize(QColor background) override;
    bool isInitialized() const override { return false; }
    // Returns no task, so unlike runScript() it cannot carry the reason to the caller.
    void load(const QUrl &) override {}
    QCoro::Task<void> runScript(QString script) override;
    void stop() override {}
    QWidget *widget() const override { return nullptr; }

private:
    QString _reason;
};

class UnavailableBrowserCookies final : public VkBrowserCookies {
public:
    explicit UnavailableBrowserCookies(QString reason) : _reason(std::move(reason)) {}

    QCoro::Task<void> ensureReady() override;
    QCoro::Task<QStringList> cookieNames(QUrl origin) override;
    QCoro::Task<void> deleteCookie(QString name, QUrl origin) override;

private:
    QString _reason;
};
