#pragma once

#include "core/common/clock.h"
#include "core/common/lifetime_guard.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>

#include "features/widgets/presentation/widgets/widget_preview_web_view.h"

class AsyncWriteQueue;
class LumoraThemeScope;
class Translator;
class WidgetPreviewSessionPort;

// The colours of the squares behind a preview, on both themes: white and
// black text both read over either at 4:1 at least.
inline const QColor previewCheckerboardLight{0x78, 0x78, 0x82};
inline const QColor previewCheckerboardDark{0x70, 0x70, 0x79};

// The squares behind a preview: 16 by 16 from the top-left corner, the light
// colour where column + row is even, the dark one where it is odd.
void paintPreviewCheckerboard(QPainter &painter, const QRect &area, const QColor &lightColor,
                              const QColor &darkColor);

// Runs a preview session's renderer page in an embedded web view over a
// checkerboard: loads the page as text with the preview bootstrap, posts the
// session's messages to it in order, turns the page's answers into session
// calls, and restarts the page after 1, 2, 5, 10 and then every 20 seconds
// while it fails or does not report ready within 8 seconds. Work of an older
// start is dropped by a start generation.
class WidgetPreviewCanvas final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds readyTimeout{8};
    static constexpr const char *bootstrapScript =
        "window.__LUMORA_RUNTIME_BOOTSTRAP__ = Object.freeze({mode: 'preview'});";

    WidgetPreviewCanvas(LumoraThemeScope &theme, const Translator &translator, Clock &clock,
                        WidgetPreviewWebViews webViews, std::shared_ptr<WidgetPreviewSessionPort> session,
                        int reloadGeneration, QWidget *parent = nullptr);
    ~WidgetPreviewCanvas() override;

    // Starts again when the session or the reload generation differs.
    void setInputs(std::shared_ptr<WidgetPreviewSessionPort> session, int reloadGeneration);

    // The delay before the restart after the given failure (1 = first).
    static std::chrono::seconds recoveryDelay(int attempt);

    // For tests and the panel.
    WidgetPreviewWebView *webView() const { return _controller.get(); }
    int startGeneration() const { return _startGeneration; }
    int recoveryAttempts() const { return _recoveryAttempts; }
    bool isRecoveryPending() const { return _recoveryTimer != nullptr; }
    bool isReadyTimerPending() const { return _readyTimer != nullptr; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Work {
        int generation = 0;
        WidgetPreviewWebView *controller = nullptr;
        WidgetPreviewSessionPort *session = nullptr;
    };

    QCoro::Task<void> start();
    QCoro::Task<void> release();
    QCoro::Task<void> postMessage(Work work, QString json);
    void detach(std::unique_ptr<WidgetPreviewWebView> &controller);
    bool isCurrent(const Work &work) const;
    Work currentWork() const;
    void enqueueWebMessage(const Work &work, const QString &json);
    void onWebMessage(const Work &work, const QVariant &message);
    void recoverRenderer(const Work &work, const QString &reason);
    void cancelTimers();
    void placeWebView();
    QString text(const char *key, const QString &error = {}) const;

    LumoraThemeScope &_theme;
    const Translator &_translator;
    Clock &_clock;
    WidgetPreviewWebViews _webViews;
    std::shared_ptr<WidgetPreviewSessionPort> _session;
    int _reloadGeneration = 0;

    std::unique_ptr<WidgetPreviewWebView> _controller;
    QList<QMetaObject::Connection> _subscriptions;
    int _startGeneration = 0;
    int _recoveryAttempts = 0;
    std::unique_ptr<AsyncWriteQueue> _postChain;
    std::unique_ptr<ScheduledTimer> _recoveryTimer;
    std::unique_ptr<ScheduledTimer> _readyTimer;
    bool _removed = false;
    LifetimeGuard _lifetime;
};
