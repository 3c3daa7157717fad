#pragma once

#include "core/common/json.h"
#include "core/common/lifetime_guard.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class HttpClient;
class WidgetThemeConfig;

// Builds the self-contained renderer page of a widget kind from what the
// widget web site publishes: the renderer's manifest, script and style
// sheet, the theme's style sheet (for chat and Top Likers also the other
// themes' style sheets, so the page can switch theme without reloading)
// and a small bootstrap script that speaks the runtime protocol. Nothing
// is cached: every call builds the page anew.
class HostedWidgetRendererAssetProvider {
public:
    using DiagnosticSink = std::function<void(const QString &line)>;
    using ThemeStyles = QList<QPair<QString, QString>>;

    static constexpr int fetchTimeoutMs = 3000;
    static constexpr int pageTimeoutSeconds = 10;

    HostedWidgetRendererAssetProvider(QUrl bootstrapAddress, DiagnosticSink diagnostic, Clock &clock);
    ~HostedWidgetRendererAssetProvider();

    const QUrl &bootstrapAddress() const { return _bootstrapAddress; }
    // The bootstrap address resolved against ".".
    QUrl baseAddress() const { return _bootstrapAddress.resolved(QUrl(QStringLiteral("."))); }

    // The page, or none when the site cannot give one within 10 seconds;
    // never fails (the reason is logged).
    QCoro::Task<std::optional<QString>> pageFor(QString widgetType, WidgetThemeConfig theme);

    // The address of a usable asset path: relative, no scheme or
    // authority, not starting with "//", resolving inside the base's
    // folder on the base's origin; none otherwise.
    std::optional<QUrl> assetAddress(const Json &path) const;
    // The page around its parts (public for the tests of its structure).
    static QString pageShell(const QString &rendererCss, const QString &rendererScript, const QString &themeCss,
                             const ThemeStyles &themeStyles);
    // Every "</script" (any case) becomes "<\/script".
    static QString escapeScriptText(const QString &text);

private:
    QCoro::Task<std::optional<QString>> loadPage(QString widgetType, WidgetThemeConfig theme);
    QCoro::Task<std::optional<Json>> fetchJson(QUrl address, bool noCache);
    QCoro::Task<std::optional<QString>> fetchText(QUrl address);
    QCoro::Task<void> preloadThemeStyles(QString widgetType, std::shared_ptr<ThemeStyles> styles);
    QCoro::Task<void> preloadThemeStyle(QString widgetType, QString themeId, std::shared_ptr<ThemeStyles> styles);
    void report(const QString &line) const;

    QUrl _bootstrapAddress;
    DiagnosticSink _diagnostic;
    Clock &_clock;
    std::unique_ptr<HttpClient> _http;
    LifetimeGuard _lifetime;
};
