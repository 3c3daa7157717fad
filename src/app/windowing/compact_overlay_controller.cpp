#include "app/windowing/compact_overlay_controller.h"

#include "features/stream/application/stream_workspace_facade.h"
#include "core/common/clock.h"
#include "ui/design_system/theme/stream_platform_colors.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace {

const QColor overlayBackground(12, 12, 18);
const QColor overlayText(245, 245, 250);
const QColor overlayMuted(190, 190, 205);

} // namespace

CompactOverlayView CompactOverlayView::build(const StreamWorkspaceFacade &core,
                                             const CompactOverlayPreferences &preferences)
{
    CompactOverlayView view;
    for (const PlatformConnection &connection : core.connections())
        if (isActiveConnectionStatus(connection.status()))
            view.connections << connection;
    const QList<UnifiedEvent> events = core.events();
    for (auto it = events.crbegin(); it != events.crend(); ++it) {
        const UnifiedEvent &event = *it;
        if (!core.shouldShowEventInStreamWorkspace(event))
            continue;
        const MessageModerationDisposition moderation = core.messageModerationFor(event);
        if (moderation == MessageModerationDisposition::hidden)
            continue;
        if (event.type() == UnifiedEventType::chatMessage) {
            // The overlay sits on top of other programs (and of a captured
            // screen): a spoiler stays covered until the streamer reveals it.
            const bool covered = moderation == MessageModerationDisposition::spoiler &&
                                 !core.isSpoilerRevealedForStreamer(event);
            if (view.messages.size() < preferences.maxMessages)
                view.messages.prepend({core.resolveUser(event.user()).displayName(),
                                       covered ? QStringLiteral("Spoiler message") : core.eventSummary(event),
                                       event.platform()});
        } else if (view.events.size() < preferences.maxEvents) {
            view.events.prepend({QString(), core.eventSummary(event), event.platform()});
        }
        if (view.messages.size() >= preferences.maxMessages && view.events.size() >= preferences.maxEvents)
            break;
    }
    return view;
}

CompactOverlayWindow::CompactOverlayWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Lumora Compact Overlay"));
    resize(360, 480);
}

void CompactOverlayWindow::present(CompactOverlayView view, CompactOverlayPreferences preferences)
{
    _view = std::move(view);
    _preferences = preferences;
    update();
}

void CompactOverlayWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor background = overlayBackground;
    background.setAlphaF(float(_preferences.backgroundOpacity));
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(frame, background);
    painter.setOpacity(_preferences.contentOpacity);

    QFont font = painter.font();
    font.setPixelSize(int(13 * _preferences.fontScale));
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const qreal lineHeight = metrics.height() + 4;
    const qreal left = 12;
    const qreal width = this->width() - 24;
    qreal y = 10;

    if (_preferences.showCounters && !_view.connections.isEmpty()) {
        qreal x = left;
        for (const PlatformConnection &connection : _view.connections) {
            const QString label = displayLabel(connection.platform()) + QStringLiteral(" ") +
                                  (connection.viewerCountAvailable() ? QString::number(connection.viewerCount())
                                                                     : QStringLiteral("–"));
            painter.setPen(streamPlatformColor(connection.platform()));
            painter.drawText(QPointF(x, y + lineHeight - 6), label);
            x += metrics.horizontalAdvance(label) + 14;
        }
        y += lineHeight + 4;
    }
    if (_preferences.showEvents) {
        painter.setPen(overlayMuted);
        for (const CompactOverlayView::Line &line : _view.events) {
            painter.drawText(QRectF(left, y, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(line.text, Qt::ElideRight, width));
            y += lineHeight;
        }
        if (!_view.events.isEmpty())
            y += 4;
    }
    if (_preferences.showChat) {
        // The newest lines sit at the bottom, as in a chat.
        qreal bottom = height() - 10;
        for (auto it = _view.messages.crbegin(); it != _view.messages.crend() && bottom - lineHeight >= y; ++it) {
            const QString author = it->author + QStringLiteral(": ");
            const qreal authorWidth = metrics.horizontalAdvance(author);
            const QRectF row(left, bottom - lineHeight, width, lineHeight);
            painter.setPen(streamPlatformColor(it->platform));
            painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, author);
            painter.setPen(overlayText);
            painter.drawText(row.adjusted(authorWidth, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(it->text, Qt::ElideRight, width - authorWidth));
            bottom -= lineHeight;
        }
    }
}

void CompactOverlayWindow::mousePressEvent(QMouseEvent *event)
{
    if (!_preferences.locked && event->button() == Qt::LeftButton)
        _dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CompactOverlayWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!_preferences.locked && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - _dragOffset);
}

QCoro::Task<std::unique_ptr<CompactOverlayController>> CompactOverlayController::create(StreamWorkspaceFacade &core,
                                                                                       Clock &clock,
                                                                                       QString supportDirectory)
{
    const CompactOverlayPreferences preferences = co_await CompactOverlayPreferencesStore(supportDirectory).read();
    co_return std::unique_ptr<CompactOverlayController>(new CompactOverlayController(core, clock, preferences));
}

CompactOverlayController::CompactOverlayController(StreamWorkspaceFacade &core, Clock &clock,
                                                   CompactOverlayPreferences preferences)
    : _core(&core), _clock(clock), _preferences(preferences)
{
    connect(&core, &StreamWorkspaceFacade::changed, this, [this] { schedulePush(); });
}

CompactOverlayController::~CompactOverlayController()
{
    _pushTimer.reset();
    delete _window.data();
}

QCoro::Task<void> CompactOverlayController::show()
{
    if (_shutDown)
        co_return;
    if (!_window) {
        _window = new CompactOverlayWindow;
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            _window->move(screen->availableGeometry().topLeft() + QPoint(10, 10));
    }
    _visible = true;
    pushNow();
    _window->show();
    Q_EMIT changed();
}

QCoro::Task<void> CompactOverlayController::hide()
{
    if (_shutDown || !_visible)
        co_return;
    _visible = false;
    _pushTimer.reset();
    if (_window)
        _window->hide();
    Q_EMIT changed();
}

QCoro::Task<void> CompactOverlayController::toggleVisible()
{
    if (_visible)
        co_await hide();
    else
        co_await show();
}

void CompactOverlayController::schedulePush()
{
    if (_shutDown || !_visible || _pushTimer)
        return;
    _pushTimer = _clock.singleShot(std::chrono::milliseconds(pushDelayMs), [this] {
        _pushTimer.reset();
        pushNow();
    });
}

void CompactOverlayController::pushNow()
{
    if (_shutDown || !_window || !_core)
        return;
    _window->present(CompactOverlayView::build(*_core, _preferences), _preferences);
}

QCoro::Task<void> CompactOverlayController::shutdown()
{
    if (_shutDown)
        co_return;
    _shutDown = true;
    _pushTimer.reset();
    if (_core)
        disconnect(_core.data(), nullptr, this, nullptr);
    if (_window) {
        _window->close();
        _window->deleteLater();
        _window = nullptr;
    }
    _visible = false;
}

void CompactOverlayController::dispose()
{
    QCoro::Task<void> detached = shutdown();
}

#include "moc_compact_overlay_controller.cpp"
