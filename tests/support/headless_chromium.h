#pragma once

#include "support/hang_limit.h"

#include "core/common/json.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>

class QWebSocket;

// A real headless Chromium driven over its DevTools protocol: one browser
// per instance, its own fresh profile folder, an ephemeral DevTools port
// read from the profile's DevToolsActivePort. Each page is one target the
// test navigates and evaluates script in. Used as the browser source of
// the overlay tests.
class HeadlessChromium : public QObject {
    Q_OBJECT

public:
    // The chromium executable, when installed.
    static std::optional<QString> executable();

    HeadlessChromium();
    ~HeadlessChromium() override;

    // Starts the browser; false (with `failure()` telling why) when it did not come up.
    bool start(int timeoutMs = hangLimitMs);
    QString failure() const { return _failure; }

    // Opens a new page target at the address and attaches to it; the page
    // id for the other calls, or empty on failure.
    QString openPage(const QUrl &address, const QString &scriptBeforeLoad = QString());
    // Evaluates the expression in the page and returns its value (by
    // value); none when the evaluation failed or threw.
    std::optional<Json> evaluate(const QString &pageId, const QString &expression, int timeoutMs = hangLimitMs);
    // Evaluates until the expression is true.
    bool waitFor(const QString &pageId, const QString &expression, int timeoutMs = hangLimitMs);

private:
    struct Page;

    std::optional<Json> command(Page &page, const QString &method, const Json &params, int timeoutMs);
    std::optional<Json> httpJson(const QByteArray &verb, const QString &path);

    QTemporaryDir _profile;
    QProcess _process;
    quint16 _devToolsPort = 0;
    QString _failure;
    std::vector<std::unique_ptr<Page>> _pages;
};
