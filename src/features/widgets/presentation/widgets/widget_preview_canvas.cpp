/*
 * Runs a session's page in a web view above a painted checkerboard and restarts it after failures.
 * start() drops the old view, creates and connects a new one and loads the page; from then on
 * session messages go to the page through a queue, and the page's messages come back to the
 * session. Failures go to recoverRenderer(), which informs the session and sets a timer that calls
 * start() again. As these steps wait in between, each start gets its own generation, and late
 * results are checked against it and against the current view and session before they count.
 */
#include "features/widgets/presentation/widgets/widget_preview_canvas.h"

#include "core/common/async_write_queue.h"
#include "core/common/json.h"
#include "core/common/lumora_exception.h"
#include "features/widgets/presentation/widget_failure_text.h"
#include "features/widgets/application/widget_preview_session_port.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/localization/translator.h"

#include <QJsonDocument>
#include <QPainter>

namespace {

// Stops and disposes a web view that is no longer shown; failures are of no
// interest any more.
QCoro::Task<void> disposePreviewWebView(std::unique_ptr<WidgetPreviewWebView> view)
{
    // The coroutine owns the view, so the view lives until dispose() has ended, though detach()
    // doesn't wait for it. stop() has a try block of its own so that its failure can't keep
    // dispose() from running.
    try {
        view->stop();
    } catch (...) {
    }
    try {
        co_await view->dispose();
    } catch (...) {
    }
}

} // namespace

// Squares start at the area's top left corner with the light colour and are cut at its edges. An
// area of 40 x 20 gets three columns and two rows; the last column is 8 px wide, the second row 4
// px high. An empty area draws nothing.
void paintPreviewCheckerboard(QPainter &painter, const QRect &area, const QColor &lightColor, const QColor &darkColor)
{
    constexpr int square = 16;
    for (int row = 0; row * square < area.height(); ++row)
        for (int column = 0; column * square < area.width(); ++column)
            painter.fillRect(QRect(area.left() + column * square, area.top() + row * square, square, square)
                                 .intersected(area),
                             (column + row) % 2 == 0 ? lightColor : darkColor);
}

WidgetPreviewCanvas::WidgetPreviewCanvas(LumoraThemeScope &theme, const Translator &translator, Clock &clock,
                                         WidgetPreviewWebViews webViews,
                                         std::shared_ptr<WidgetPreviewSessionPort> session, int reloadGeneration,
                                         QWidget *parent)
    : QWidget(parent), _theme(theme), _translator(translator), _clock(clock), _webViews(std::move(webViews)),
      _session(std::move(session)), _reloadGeneration(reloadGeneration),
      _postChain(std::make_unique<AsyncWriteQueue>())
{
    setObjectName(QStringLiteral("widget-preview-canvas"));
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
    start();
}

// Marks the object as gone and ends its lifetime token before the view is detached, so that a
// start() or postMessage() still waiting finds this out when it resumes and leaves the members
// alone.
WidgetPreviewCanvas::~WidgetPreviewCanvas()
{
    _removed = true;
    ++_startGeneration;
    _lifetime.dispose();
    cancelTimers();
    detach(_controller);
}

// The wait before restart number `attempt`, counted from 1: 1, 2, 5, 10 and then 20 seconds for
// the fifth and later ones.
std::chrono::seconds WidgetPreviewCanvas::recoveryDelay(int attempt)
{
    switch (attempt) {
    case 1:
        return std::chrono::seconds(1);
    case 2:
        return std::chrono::seconds(2);
    case 3:
        return std::chrono::seconds(5);
    case 4:
        return std::chrono::seconds(10);
    default:
        return std::chrono::seconds(20);
    }
}

// Restarts only if the session or the reload generation differs, so calling it again with equal
// values is harmless; a new generation reloads the same session. The attempts go back to 0, so the
// next failure waits 1 second again. A null session removes the view and leaves the bare board.
void WidgetPreviewCanvas::setInputs(std::shared_ptr<WidgetPreviewSessionPort> session, int reloadGeneration)
{
    if (session == _session && reloadGeneration == _reloadGeneration)
        return;
    _session = std::move(session);
    _reloadGeneration = reloadGeneration;
    _recoveryAttempts = 0;
    _recoveryTimer.reset();
    start();
}

QString WidgetPreviewCanvas::text(const char *key, const QString &error) const
{
    return _translator.text(QString::fromLatin1(key), {{QStringLiteral("error"), error}});
}

WidgetPreviewCanvas::Work WidgetPreviewCanvas::currentWork() const
{
    return Work{_startGeneration, _controller.get(), _session.get()};
}

// Tells whether a callback still belongs to the running start. Work taken in generation 3 is stale
// once start() has made it 4. The null test matters because work taken without a view would
// otherwise match a canvas without a view. Work holds plain pointers, so this must be asked before
// they are followed.
bool WidgetPreviewCanvas::isCurrent(const Work &work) const
{
    return !_removed && work.generation == _startGeneration && work.controller == _controller.get() &&
           work.controller != nullptr && work.session == _session.get();
}

void WidgetPreviewCanvas::cancelTimers()
{
    _recoveryTimer.reset();
    _readyTimer.reset();
}

// Disconnects first, so that signals from stopping the old view can't be taken for failures and
// start a recovery. The new queue keeps posts for the next view apart from those of the old one.
// Disposal goes on by itself after this returns.
void WidgetPreviewCanvas::detach(std::unique_ptr<WidgetPreviewWebView> &controller)
{
    for (const QMetaObject::Connection &subscription : std::as_const(_subscriptions))
        disconnect(subscription);
    _subscriptions.clear();
    _postChain = std::make_unique<AsyncWriteQueue>();
    if (controller)
        disposePreviewWebView(std::move(controller));
    controller.reset();
}

QCoro::Task<void> WidgetPreviewCanvas::release()
{
    cancelTimers();
    detach(_controller);
    update();
    co_return;
}

// Each wait may be followed by the canvas's destruction or by a newer start(), so the generation
// taken at the top is compared after it. Without a session or a page it ends quietly with no view;
// a missing view is reported to the session.
QCoro::Task<void> WidgetPreviewCanvas::start()
{
    const LifetimeToken alive = _lifetime.token();
    const int generation = ++_startGeneration;
    co_await release();
    // `alive` must be tested first: if the canvas has been destroyed, reading `_removed` or the
    // generation would touch freed memory.
    if (!alive || _removed || generation != _startGeneration)
        co_return;
    const std::shared_ptr<WidgetPreviewSessionPort> session = _session;
    if (!session)
        co_return;
    const std::optional<QString> page = session->rendererPage();
    if (!page)
        co_return;
    if (_webViews.ensureReady)
        co_await _webViews.ensureReady();
    if (!alive || _removed || generation != _startGeneration)
        co_return;
    std::unique_ptr<WidgetPreviewWebView> created = _webViews.create ? _webViews.create() : nullptr;
    if (!created) {
        // No view can be made here: the page never runs, which is a failure
        // of the web view like any other.
        _controller = nullptr;
        session->rendererMessageFailed(text("ui.widgetPreviewWebViewFailed", QStringLiteral("no web view")));
        co_return;
    }
    _controller = std::move(created);
    _postChain = std::make_unique<AsyncWriteQueue>();
    const Work work{generation, _controller.get(), session.get()};
    // Connected before the view is initialized. A message whose turn comes before that is dropped
    // by postMessage(), not kept for later.
    _subscriptions.append(connect(session.get(), &WidgetPreviewSessionPort::message, this, [this, work](const Json &message) {
        if (isCurrent(work))
            enqueueWebMessage(work, dumpJsonText(message));
    }));
    WidgetPreviewWebView *controller = _controller.get();
    try {
        co_await controller->initialize();
        if (!alive || !isCurrent(work))
            co_return;
        controller->denyPopupWindows();
        controller->setDefaultContextMenusEnabled(false);
        controller->setBackgroundColor(Qt::transparent);
        // Registered before loadHtml(), since it applies to documents created from then on. The
        // view's signals are connected before loading too, so that an early ready message isn't
        // missed.
        controller->addScriptOnDocumentCreated(QString::fromLatin1(bootstrapScript));
        _subscriptions.append(connect(controller, &WidgetPreviewWebView::webMessage, this,
                                      [this, work](const QVariant &message) { onWebMessage(work, message); }));
        _subscriptions.append(connect(controller, &WidgetPreviewWebView::messageStreamFailed, this,
                                      [this, work](const QString &error) {
                                          recoverRenderer(work, text("ui.webviewMessageStreamFailedError_4cc57b", error));
                                      }));
        _subscriptions.append(connect(controller, &WidgetPreviewWebView::messageStreamEnded, this, [this, work] {
            recoverRenderer(work, text("ui.webviewMessageStreamClosedUnexpectedly_ca7ef2"));
        }));
        _subscriptions.append(connect(controller, &WidgetPreviewWebView::loadError, this,
                                      [this, work](const QString &status) {
                                          recoverRenderer(work, text("ui.webviewLoadErrorError_d2c8a7", status));
                                      }));
        co_await controller->loadHtml(*page);
        if (!alive || !isCurrent(work))
            co_return;
        placeWebView();
        // The page may have reported ready while loadHtml() was still being awaited; a timer set
        // now would then have nothing to wait for.
        if (session->state() != WidgetPreviewSessionPort::State::ready) {
            _readyTimer = _clock.singleShot(readyTimeout, [this, work] {
                _readyTimer.reset();
                // The 8 seconds in this text are written out, not taken from `readyTimeout`, so
                // the two must be changed together.
                if (isCurrent(work) && work.session->state() != WidgetPreviewSessionPort::State::ready)
                    recoverRenderer(work, QStringLiteral("Widget preview renderer did not become ready within 8 seconds."));
            });
        }
    } catch (const WidgetPreviewPageRefused &refused) {
        // Loading the same page again would fail the same way: stop here
        // and say why, rather than restart for ever.
        if (alive && isCurrent(work)) {
            // Goes round recoverRenderer(), so no restart is scheduled from here. The size is
            // shown in units of 1024 x 1024 bytes with one decimal: 2621440 bytes give 2.5.
            cancelTimers();
            const QString megabytes =
                QString::number(static_cast<double>(refused.pageBytes()) / (1024.0 * 1024.0), 'f', 1);
            const QString reason =
                _translator.text(QStringLiteral("widgets.preview.pageTooLarge"), {{QStringLiteral("size"), megabytes}});
            work.session->rendererMessageFailed(reason);
            work.session->rendererCannotLoad(reason);
            update();
        }
    } catch (...) {
        const QString error = widgetFailureText(std::current_exception());
        if (alive && isCurrent(work)) {
            recoverRenderer(work, text("ui.widgetPreviewWebViewFailed", error));
            update();
        }
    }
}

void WidgetPreviewCanvas::placeWebView()
{
    QWidget *view = _controller ? _controller->widget() : nullptr;
    if (!view)
        return;
    if (view->parentWidget() != this)
        view->setParent(this);
    view->setGeometry(rect());
    // setParent() hides a widget, so it has to be shown again after the move.
    view->show();
    update();
}

void WidgetPreviewCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Until placeWebView() has taken the view in, its geometry is left alone; placing it sets the
    // size of that moment.
    if (_controller && _controller->widget() && _controller->widget()->parentWidget() == this)
        _controller->widget()->setGeometry(rect());
}

void WidgetPreviewCanvas::enqueueWebMessage(const Work &work, const QString &json)
{
    _postChain->add([this, work, json]() { return postMessage(work, json); });
}

QCoro::Task<void> WidgetPreviewCanvas::postMessage(Work work, QString json)
{
    const LifetimeToken alive = _lifetime.token();
    // The view is asked last, because `work.controller` may point to a deleted view unless
    // isCurrent() has confirmed it.
    if (!alive || !isCurrent(work) || !work.controller->isInitialized())
        co_return;
    try {
        co_await work.controller->postWebMessage(json);
    } catch (...) {
        const QString error = widgetFailureText(std::current_exception());
        if (alive && isCurrent(work))
            recoverRenderer(work, text("ui.webviewMessageTransportFailedError_29810e", error));
    }
}

// Accepts a JSON text or a variant that is turned into JSON first. Whatever can't be parsed, isn't
// an object or has no string as its type is ignored, as are unknown types, so a stray message
// can't trigger a restart.
void WidgetPreviewCanvas::onWebMessage(const Work &work, const QVariant &message)
{
    if (!isCurrent(work))
        return;
    Json parsed;
    try {
        if (message.typeId() == QMetaType::QString)
            parsed = parseJson(message.toString());
        else
            parsed = parseJson(QJsonDocument::fromVariant(message).toJson(QJsonDocument::Compact));
    } catch (...) {
        return;
    }
    if (!parsed.is_object() || !parsed.contains("type") || !parsed["type"].is_string())
        return;
    const std::string type = parsed["type"].get<std::string>();
    const auto messageText = [&parsed]() -> std::optional<QString> {
        if (parsed.contains("message") && parsed["message"].is_string())
            return jsonStringValue(parsed["message"]);
        return std::nullopt;
    };
    if (type == "rendererReady") {
        // The page runs: both timers are dropped, a pending restart included, and the count goes
        // back to 0, so the next failure waits 1 second.
        _readyTimer.reset();
        _recoveryTimer.reset();
        _recoveryAttempts = 0;
        work.session->rendererReady();
    } else if (type == "rendererError") {
        // A fatal error restarts the page, while a message error below is just passed on to the
        // session and the page keeps running.
        recoverRenderer(work, messageText().value_or(text("ui.rendererReportedAFatalError_ae2579")));
    } else if (type == "rendererMessageError") {
        work.session->rendererMessageFailed(messageText());
    }
}

// One failure often shows up as several signals. While a restart is pending the further ones are
// ignored, so they neither raise the attempt count nor lengthen the wait.
void WidgetPreviewCanvas::recoverRenderer(const Work &work, const QString &reason)
{
    if (!isCurrent(work) || _recoveryTimer)
        return;
    ++_recoveryAttempts;
    _readyTimer.reset();
    work.session->rendererMessageFailed(reason);
    const std::chrono::seconds delay = recoveryDelay(_recoveryAttempts);
    work.session->rendererRecovering();
    _recoveryTimer = _clock.singleShot(delay, [this, generation = work.generation, session = work.session] {
        _recoveryTimer.reset();
        // A start() made during the wait, for instance by setInputs(), has raised the generation,
        // and this older restart must then not run on top of it.
        if (!_removed && generation == _startGeneration && session == _session.get())
            start();
    });
}

void WidgetPreviewCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Mid greys on both themes: a widget's text is drawn for a stream, in
    // white (as a rule) or in a dark theme's colour, and both must read over
    // the board at 4:1 at least. Pale squares on the light theme left white
    // text unreadable; dark ones on the dark theme would hide dark text.
    paintPreviewCheckerboard(painter, rect(), previewCheckerboardLight, previewCheckerboardDark);
}

#include "moc_widget_preview_canvas.cpp"
