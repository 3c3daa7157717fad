/*
 * Shows the pinned message as a rounded strip with its text, countdown and a close button. Neither
 * the text nor the time left is stored here: both are read from the facade whenever they are
 * needed. sync() decides whether the strip shows, fills both labels and restarts the timer; after
 * that a tick refreshes only the countdown and a resize refits only the text. Unpinning asks the
 * facade to clear the message, and the strip hides at the next sync() that finds none.
 */
#include "features/stream/presentation/stream_pinned_message_banner.h"

#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_workspace_icon_button.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "core/common/clock.h"
#include "core/common/well_formed_unicode.h"
#include "features/stream/domain/stream_pin_draft.h"
#include "features/stream/presentation/stream_async_action.h"
#include "features/stream/presentation/stream_view_context.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

StreamPinnedMessageBanner::StreamPinnedMessageBanner(const StreamViewContext &context, QWidget *parent)
    : QWidget(parent), _context(context)
{
    LumoraThemeScope &theme = context.theme;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(10);
    row->addWidget(new LumoraSvgIcon(QStringLiteral("assets/svg/pin.svg"), 16, theme.accent(), this), 0,
                   Qt::AlignVCenter);
    _text = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodyMedium.withWeight(600); },
                           LumoraTextColor::primary, this);
    _text->setWrap(true);
    row->addWidget(_text, 1);
    _countdown = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.labelMedium; },
                                LumoraTextColor::muted, this);
    // Tabular figures in a fixed box: the ticking digits keep their places
    // and never move the text beside them.
    _countdown->setTabularFigures(true);
    _countdown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A sample text for measuring, set once tabular figures are on so that the width holds for
    // other digits too. sync() replaces it when there is a message to show.
    _countdown->setText(QStringLiteral("000:00"));
    _countdown->setMinimumWidth(_countdown->sizeHint().width());
    row->addWidget(_countdown, 0, Qt::AlignVCenter);
    auto *close = new LumoraWorkspaceIconButton(theme, QStringLiteral("assets/svg/close.svg"),
                                                context.tr(QStringLiteral("ui.removePinnedMessage_3675d0")), this);
    connect(close, &LumoraWorkspaceIconButton::pressed, this, &StreamPinnedMessageBanner::unpin);
    row->addWidget(close, 0, Qt::AlignVCenter);
    sync();
}

StreamPinnedMessageBanner::~StreamPinnedMessageBanner() = default;

void StreamPinnedMessageBanner::sync()
{
    // Dropped before the checks, so the early return leaves no timer behind and isTicking() is
    // false while the banner is hidden.
    _timer.reset();
    const auto pinned = _context.facade.pinnedMessage();
    const bool shown = pinned && _context.facade.demoData() == nullptr;
    setVisible(shown);
    if (!shown)
        return;
    showText();
    _countdown->setText(countdownText());
    _timer = _context.clock.periodic(std::chrono::seconds(1), [this] { tick(); });
}

void StreamPinnedMessageBanner::showText()
{
    // A resize can come while nothing is pinned; the label then keeps its old text.
    const auto pinned = _context.facade.pinnedMessage();
    if (!pinned)
        return;
    // At most two lines, cut with an ellipsis.
    const QString text = ensureWellFormedUnicode(pinned->text());
    // The limit of 2.5 line heights lies between two lines and three. With a line spacing of 20 it
    // is 50: two lines (about 40) stay whole, three (about 60) are cut.
    const QFontMetricsF metrics(_text->textFont());
    // The floor of 40 keeps the measuring usable before the layout has given the label a width.
    const qreal width = std::max<qreal>(40, _text->width());
    QString shownText = text;
    if (metrics.boundingRect(QRectF(0, 0, width, 10000), Qt::TextWordWrap, text).height() > metrics.lineSpacing() * 2.5)
        shownText = metrics.elidedText(text, Qt::ElideRight, width * 2 - metrics.averageCharWidth() * 3);
    _text->setText(shownText);
    // The tooltip keeps the whole message, even when the label shows it cut.
    _text->setToolTip(text);
}

void StreamPinnedMessageBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The cut is made again from the full message, not from the label, so a wider banner gets back
    // words that a narrow one lost.
    showText();
}

void StreamPinnedMessageBanner::tick()
{
    _countdown->setText(countdownText());
}

QString StreamPinnedMessageBanner::pinnedText() const
{
    const auto pinned = _context.facade.pinnedMessage();
    return pinned ? pinned->text() : QString();
}

QString StreamPinnedMessageBanner::countdownText() const
{
    const auto pinned = _context.facade.pinnedMessage();
    if (!pinned)
        return QString();
    return streamPinCountdownText(pinned->remaining(_context.clock.now()));
}

void StreamPinnedMessageBanner::unpin()
{
    // The lambdas capture these two pointers instead of the banner, so neither reads a member of
    // it when the action finishes.
    StreamWorkspaceFacade *facade = &_context.facade;
    LumoraToastController *toasts = &_context.toasts;
    startStreamAction(
        this, [facade] { return facade->clearPinnedMessage(); },
        [toasts](const QString &failure) { toasts->error(failure); });
}

void StreamPinnedMessageBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LumoraThemeScope &theme = _context.theme;
    const LumoraWorkspacePalette palette = LumoraWorkspacePalette::resolve(theme.theme());
    // Half a pixel inside the widget, so the 1 px outline is not cut off: at a width of 200 the
    // box runs from 0.5 to 199.5 and its stroke from 0 to 200.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = std::max<qreal>(8, theme.workspaceTheme().chatRowRadius);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, palette.panelSurface);
    painter.setPen(QPen(palette.divider, 1));
    painter.drawPath(shape);
    // The clip makes the 3 px accent bar follow the rounded corners; without it the bar's square
    // ends would stick out.
    painter.setClipPath(shape);
    painter.fillRect(QRectF(box.left(), box.top(), 3, box.height()), theme.accent());
}

#include "moc_stream_pinned_message_banner.cpp"
