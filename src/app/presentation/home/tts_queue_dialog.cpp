/*
 * Shows the messages waiting to be read aloud in a dialog where reading can be switched on or off,
 * the current message skipped and the queue cleared. Each card measures and paints one message,
 * the view matches its cards to the core's snapshot, and the dialog sets the view between a header
 * switch and footer buttons. The controls only start tasks on the core. The view and the controls
 * catch up when the core's revision notifiers fire, by reading a fresh snapshot.
 */
#include "app/presentation/home/tts_queue_dialog.h"
#include "core/platform/domain/stream_platform_code.h"

#include "ui/design_system/accessibility/lumora_reading_order.h"
#include "ui/design_system/controls/lumora_banded_fill.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_checkbox.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_dialog_surface.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "app/presentation/shell_context.h"
#include "app/runtime/desktop_core_facade.h"
#include "app/runtime/revision_notifier.h"
#include "core/common/lumora_exception.h"
#include "ui/localization/core_message_text.h"

#include <QAccessible>
#include <QHBoxLayout>

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// heightForWidth() and paintCard() both use these, so the height asked for is the height painted.
constexpr int queueCardPadding = 12;
constexpr int queueCardGap = 4;
constexpr int queueMessageLines = 3;

// Turns any exception of the action into an error toast. The widget may be gone by the time the
// action fails, so it is held by a QPointer and the failure is then dropped. The action is taken
// by value so that the coroutine keeps it alive across the await; shell must stay valid until the
// task ends.
QCoro::Task<void> runQueueAction(QPointer<QWidget> context, const ShellContext *shell,
                                 std::function<QCoro::Task<void>()> action)
{
    try {
        co_await action();
    } catch (...) {
        if (context)
            shell->toasts.error(failureMessage(std::current_exception()));
    }
}

void startQueueAction(QWidget *context, const ShellContext &shell, std::function<QCoro::Task<void>()> action)
{
    // Nobody awaits this task, so a failure has to be handled inside runQueueAction(); it could
    // not reach the caller.
    QCoro::Task<void> detached = runQueueAction(context, &shell, std::move(action));
}

// The box of an empty queue: the hover fill at 0.4 with a border, rounded
// like a card.
class TtsQueueEmptyFrame final : public QWidget {
public:
    TtsQueueEmptyFrame(LumoraThemeScope &theme, QWidget *content) : _theme(theme)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(content);
        QObject::connect(&theme, &LumoraThemeScope::changed, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal radius = _theme.components().cardRadius;
        painter.setPen(QPen(_theme.palette().border, 1));
        painter.setBrush(withAlpha(_theme.palette().surfaceHover, 0.4));
        // The inset of half a pixel keeps the 1 px outline inside the widget and on whole pixels.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }

private:
    LumoraThemeScope &_theme;
};

} // namespace

// --- One item ------------------------------------------------------------------

TtsQueueItemCard::TtsQueueItemCard(LumoraThemeScope &theme, TtsQueueItem item, bool head, QWidget *parent)
    : QWidget(parent), _theme(theme), _item(std::move(item)), _head(head)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    describeForAccessibility();
    connect(&_theme, &LumoraThemeScope::changed, this, [this] {
        // A width of -1 marks the wrapped lines as stale, since a new theme can bring another
        // font. The pixmap goes too, because colors and font are already drawn into it.
        _linesWidth = -1;
        _drawn = QPixmap();
        updateGeometry();
        update();
    });
}

LumoraAccessibleFacts TtsQueueItemCard::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    // The texts are painted and not held by child widgets, so the card is presented as a single
    // list item whose name and description carry them.
    facts.role = QAccessible::ListItem;
    facts.leaf = true;
    return facts;
}

void TtsQueueItemCard::resizeEvent(QResizeEvent *event)
{
    // paintEvent() compares only the scale of the pixmap and not its size, so a resize has to drop
    // it here.
    _drawn = QPixmap();
    QWidget::resizeEvent(event);
}

bool TtsQueueItemCard::shows(const TtsQueueItem &item) const
{
    // Compares all that a card draws from its item. The same id with an edited text or a changed
    // display name therefore counts as another message.
    return item.id() == _item.id() && item.messageText() == _item.messageText() &&
           item.user().displayName() == _item.user().displayName() && item.user().platform() == _item.user().platform();
}

void TtsQueueItemCard::showItem(const TtsQueueItem &item, bool head)
{
    // Compared before _item is overwritten below, since afterwards the two would always match.
    const bool sameItem = shows(item);
    // An unchanged card keeps its pixmap and is not repainted, so rebuild() can call this for
    // every card it keeps.
    if (sameItem && head == _head)
        return;
    _item = item;
    _head = head;
    // Fill and outline depend on _head, so the pixmap is stale even if only that changed. The
    // wrapped lines stay valid in that case.
    _drawn = QPixmap();
    if (!sameItem) {
        // Another message: its lines, and so the card's height, are its own.
        _linesWidth = -1;
        describeForAccessibility();
        updateGeometry();
    }
    update();
}

QString TtsQueueItemCard::nameLine() const
{
    return _item.user().displayName() + QStringLiteral(" · ") + platformCode(_item.user().platform());
}

void TtsQueueItemCard::describeForAccessibility()
{
    setAccessibleName(nameLine());
    setAccessibleDescription(_item.messageText());
}

QString TtsQueueItemCard::platformCode(StreamPlatform platform)
{
    return shortCode(platform);
}

QStringList TtsQueueItemCard::messageLines(int width) const
{
    // A cache for one width, shared by measuring and painting. It does not notice a new text or
    // font, so whoever changes these must set _linesWidth to -1.
    if (width == _linesWidth)
        return _lines;
    const QFont font = _theme.font(_theme.textTheme().bodySmall);
    const QFontMetricsF metrics(font);
    QTextLayout layout(_item.messageText(), font);
    QTextOption option;
    // A word longer than the line, such as a web address, is broken inside the word instead of
    // running out of the card.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width passed in is the card's width less the padding, which is zero or negative on a
        // very narrow card.
        line.setLineWidth(qMax(1, width));
        // With a limit of 3 this is true once two lines are stored.
        if (lines.size() == queueMessageLines - 1) {
            // The last line shown takes the rest of the text, cut with an ellipsis.
            const QString rest = _item.messageText().mid(line.textStart()).simplified();
            // simplified() has turned line breaks and runs of spaces in the rest into single
            // spaces, so it fits on one line. A rest that is short enough comes back without an
            // ellipsis.
            lines << metrics.elidedText(rest, Qt::ElideRight, qMax(1, width));
            break;
        }
        // Drops the space left at the end of a line where the text was wrapped.
        lines << _item.messageText().mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    _linesWidth = width;
    _lines = lines;
    return lines;
}

int TtsQueueItemCard::heightForWidth(int width) const
{
    const LumoraTextTheme &text = _theme.textTheme();
    const int inner = width - 2 * queueCardPadding;
    // The same factor of 1.4 is used in paintCard(); the two must change together.
    const qreal messageLineHeight = text.bodySmall.fontSize * 1.4;
    // Leaves room for one line even when there is no text to show.
    const qsizetype lines = qMax<qsizetype>(1, messageLines(inner).size());
    // If the name line is 16 high and bodySmall has size 12, two message lines give 24 + 16 + 4 +
    // 2 * 16.8 = 77.6, rounded up to 78 so that the last line is not cut.
    return int(std::ceil(2 * queueCardPadding + text.labelMedium.lineHeight() + queueCardGap +
                         lines * messageLineHeight));
}

QSize TtsQueueItemCard::sizeHint() const { return {320, heightForWidth(320)}; }

void TtsQueueItemCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The scale of what is painted on: the screen's, or a larger one when
    // the card is rendered into an image (a screenshot).
    const qreal ratio = std::max<qreal>(devicePixelRatioF(), painter.deviceTransform().m11());
    // Redrawn only after the item, theme or size has dropped the pixmap, or when the scale
    // differs. Other repaints just copy it.
    if (_drawn.isNull() || _drawn.devicePixelRatio() != ratio) {
        // Sized in device pixels: a card of 320 by 78 at a scale of 1.5 needs 480 by 117. Setting
        // the ratio on the pixmap lets paintCard() go on using widget coordinates.
        _drawn = QPixmap((QSizeF(size()) * ratio).toSize());
        _drawn.setDevicePixelRatio(ratio);
        // A new pixmap has undefined contents, and the corners outside the rounded box are never
        // painted over.
        _drawn.fill(Qt::transparent);
        QPainter card(&_drawn);
        paintCard(card);
    }
    painter.drawPixmap(0, 0, _drawn);
}

void TtsQueueItemCard::paintCard(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const LumoraPalette &palette = _theme.palette();
    const qreal radius = _theme.components().cardRadius;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor fill = _head ? withAlpha(_theme.accent(), 0.08) : withAlpha(palette.surfaceHover, 0.4);
    const QColor outline = _head ? withAlpha(_theme.accent(), 0.16) : palette.border;
    // Through bands: a card is taller than the rows at which Qt's raster
    // engine hands a rounded fill to its threads, and with chat flowing into
    // a full queue cards are drawn many times a second.
    paintLumoraInBands(painter, rect(), 32, [&](QPainter &band) {
        band.setPen(QPen(outline, 1));
        band.setBrush(fill);
        band.drawRoundedRect(box, radius, radius);
    });

    const LumoraTextTheme &text = _theme.textTheme();
    const int inner = width() - 2 * queueCardPadding;
    // y moves down in the same steps that heightForWidth() adds up: padding, name line, gap, then
    // the message lines.
    qreal y = queueCardPadding;
    const QFont nameFont = _theme.font(text.labelMedium.withWeight(600));
    painter.setFont(nameFont);
    painter.setPen(palette.textPrimary);
    const QString name = nameLine();
    const QFontMetricsF nameMetrics(nameFont);
    painter.drawText(QRectF(queueCardPadding, y, inner, text.labelMedium.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(name, Qt::ElideRight, inner));
    y += text.labelMedium.lineHeight() + queueCardGap;

    painter.setFont(_theme.font(text.bodySmall));
    painter.setPen(palette.textMuted);
    const qreal lineHeight = text.bodySmall.fontSize * 1.4;
    for (const QString &line : messageLines(inner)) {
        painter.drawText(QRectF(queueCardPadding, y, inner, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

// --- The list ------------------------------------------------------------------

TtsQueueView::TtsQueueView(const ShellContext &shell, DesktopCoreFacade &core, QWidget *parent)
    : QWidget(parent), _shell(shell), _core(core)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->addWidget(new LumoraText(shell.theme, shell.text("ui.queue_d325fc"),
                                      [](const LumoraTextTheme &t) { return t.titleSmall; }, LumoraTextColor::primary));
    heading->addStretch(1);
    _count = new LumoraText(shell.theme, QString(), [](const LumoraTextTheme &t) { return t.labelMedium; },
                            LumoraTextColor::muted);
    heading->addWidget(_count);
    layout->addLayout(heading);
    layout->addSpacing(8);

    _empty = new LumoraText(shell.theme, shell.text("ui.noMessagesAreWaiting_351341"),
                            [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
    _empty->setObjectName(QStringLiteral("ttsQueueEmpty"));
    _empty->setAlignment(Qt::AlignCenter);
    _emptyFrame = new TtsQueueEmptyFrame(shell.theme, _empty);
    layout->addWidget(_emptyFrame);

    // The cards have a layout of their own, so rebuild() can empty and refill it without touching
    // the heading or the texts below.
    auto *listHost = new QWidget;
    _list = new QVBoxLayout(listHost);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(8);
    layout->addWidget(listHost);

    _more = new LumoraText(shell.theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                           LumoraTextColor::muted);
    layout->addSpacing(8);
    layout->addWidget(_more);
    _error = new LumoraText(shell.theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                            LumoraTextColor::danger);
    _error->setWrap(true);
    layout->addSpacing(12);
    layout->addWidget(_error);
    layout->addStretch(1);

    connect(&core.ttsQueueRevision(), &RevisionNotifier::changed, this, &TtsQueueView::rebuild);
    connect(&core.ttsSettingsRevision(), &RevisionNotifier::changed, this, &TtsQueueView::rebuild);
    // Fills in the texts left empty above, so it may run only when all the member widgets exist.
    rebuild();
}

QList<TtsQueueItemCard *> TtsQueueView::cards() const
{
    // Read back from the layout, which is the only record of which cards are shown and in what
    // order.
    QList<TtsQueueItemCard *> found;
    for (int i = 0; i < _list->count(); ++i)
        if (auto *card = qobject_cast<TtsQueueItemCard *>(_list->itemAt(i)->widget()))
            found << card;
    return found;
}

void TtsQueueView::rebuild()
{
    // One snapshot serves the whole pass, so the count, the cards and the error belong to the same
    // state.
    const TtsSnapshot snapshot = _core.ttsSnapshot();
    const qsizetype total = snapshot.items.size();
    const qsizetype shown = qMin<qsizetype>(total, shownItems);
    const QList<TtsQueueItemCard *> current = cards();

    // A message still shown keeps its card (the one that became the head
    // only takes the accent); a new message is drawn by a card whose message
    // left the list, and a card is made only when none left. With chat
    // flowing into a full queue a message leaves and one joins many times a
    // second: moving the cards costs far less than making, showing and
    // destroying one each time.
    QList<TtsQueueItemCard *> next(shown, nullptr);
    QList<TtsQueueItemCard *> unused = current;
    // With cards for A, B, C and a snapshot of B, C, D, this pass moves the cards of B and C to
    // places 0 and 1, and B takes the accent. Erasing a card from unused keeps it from being given
    // out twice.
    for (qsizetype i = 0; i < shown; ++i) {
        const TtsQueueItem &item = snapshot.items[i];
        const auto kept = std::find_if(unused.begin(), unused.end(),
                                       [&](TtsQueueItemCard *card) { return card->shows(item); });
        if (kept != unused.end()) {
            next[i] = *kept;
            unused.erase(kept);
            next[i]->showItem(item, i == 0);
        }
    }
    // A second pass, so that every message still shown has claimed its card first. In a single
    // pass a new message could take the card of one further down. In the example, the card of A
    // now draws D.
    for (qsizetype i = 0; i < shown; ++i) {
        if (next[i])
            continue;
        const TtsQueueItem &item = snapshot.items[i];
        if (!unused.isEmpty()) {
            next[i] = unused.takeFirst();
            next[i]->showItem(item, i == 0);
        } else {
            // Made without a parent; addWidget() below puts it into the list's host widget.
            next[i] = new TtsQueueItemCard(_shell.theme, item, i == 0);
        }
    }
    if (next != current) {
        // Deleting the layout item does not delete the card in it, which stays a child of the host
        // and is added again below if it is still used.
        while (QLayoutItem *entry = _list->takeAt(0))
            delete entry;
        for (TtsQueueItemCard *card : next)
            _list->addWidget(card);
        // A screen reader reads the cards in the order of their host's
        // children: a kept card moves there to its place in the queue.
        lumoraPutInReadingOrder(QList<QWidget *>(next.cbegin(), next.cend()));
        // Cards are left over only when next is shorter than current, so the two always differ
        // then and none is missed by deleting them in this branch.
        qDeleteAll(unused);
    }

    _count->setText(QString::number(total));
    _emptyFrame->setVisible(total == 0);
    // The cards stop at shownItems, and this line gives the number beyond them: for a total of
    // shownItems + 5 it is 5.
    _more->setVisible(total > shownItems);
    if (total > shownItems)
        _more->setText(_shell.text("ui.compactNoteMore", {{QStringLiteral("count"), QString::number(total - shownItems)}}));
    _error->setVisible(snapshot.lastError.has_value());
    _error->setText(snapshot.lastError ? coreMessageText(_shell.translator, *snapshot.lastError) : QString());
    // When the same cards have merely taken other messages, showItem() has already called
    // updateGeometry() on them.
    if (next != current)
        updateGeometry();
}

// --- The dialog ------------------------------------------------------------------

TtsQueueDialog::Parts TtsQueueDialog::show(QWidget *context, const ShellContext &shell, DesktopCoreFacade &core)
{
    LumoraThemeScope &theme = shell.theme;
    Parts parts;

    auto *trailing = new QWidget;
    auto *trailingLayout = new QHBoxLayout(trailing);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    trailingLayout->setSpacing(8);
    auto *enabledCaption = new LumoraText(theme, shell.text("ui.enableTTS_31b24b"),
                                          [](const LumoraTextTheme &t) { return t.labelMedium.withWeight(600); },
                                          LumoraTextColor::muted);
    trailingLayout->addWidget(enabledCaption);
    auto *enabled = new LumoraCheckbox(theme);
    enabled->setLabelledBy(enabledCaption);
    trailingLayout->addWidget(enabled);

    auto *view = new TtsQueueView(shell, core);
    auto *padded = new QWidget;
    auto *paddedLayout = new QVBoxLayout(padded);
    paddedLayout->setContentsMargins(16, 16, 16, 16);
    paddedLayout->addWidget(view);
    // The margin of 16 lies inside the scroll area and moves with the content, which is why the
    // dialog's own content padding is set to zero below.
    QScrollArea *scroll = newLumoraScrollArea(theme, padded, true, nullptr);

    auto *skip = new LumoraButton(theme, shell.text("ui.skipCurrent_f84ad7"), LumoraButtonVariant::secondary,
                                  LumoraButtonSize::small);
    skip->setLeadingIcon(QStringLiteral("assets/svg/skip-next.svg"));
    auto *clear = new LumoraButton(theme, shell.text("ui.clearQueue_984301"), LumoraButtonVariant::secondary,
                                   LumoraButtonSize::small);
    clear->setLeadingIcon(QStringLiteral("assets/svg/trash.svg"));
    auto *leading = new QWidget;
    auto *leadingLayout = new QHBoxLayout(leading);
    leadingLayout->setContentsMargins(0, 0, 0, 0);
    leadingLayout->setSpacing(8);
    leadingLayout->addWidget(skip);
    leadingLayout->addWidget(clear);
    auto *close = new LumoraButton(theme, shell.text("ui.close_bbfa77"), LumoraButtonVariant::ghost,
                                   LumoraButtonSize::small);

    LumoraDialogOptions options;
    options.title = shell.text("ui.ttsQueue_fa7a24");
    options.subtitle = shell.text("ui.messagesWaitingToBeReadAloud_cf187e");
    options.icon = QStringLiteral("assets/svg/voice.svg");
    options.trailing = trailing;
    options.content = scroll;
    options.actions = new LumoraDialogActions({close}, leading);
    options.maxWidth = 720;
    options.maxHeight = 720;
    options.contentPadding = QMarginsF(0, 0, 0, 0);
    options.expandContent = true;
    // Closed from the header as well as by the footer's Close.
    options.showCloseButton = true;
    parts.route = LumoraDialogShell::show(context, theme, std::move(options));
    parts.view = view;
    parts.enabled = enabled;
    parts.skip = skip;
    parts.clear = clear;
    parts.close = close;

    // The connections below stay in use after this function returns, so they hold pointers, and
    // the core and the shell must outlive the dialog.
    DesktopCoreFacade *corePtr = &core;
    const ShellContext *shellPtr = &shell;
    // The controls show the snapshot; the buttons only act on a non-empty queue.
    const auto refresh = [corePtr, enabled, skip, clear] {
        const TtsSnapshot snapshot = corePtr->ttsSnapshot();
        enabled->setValue(snapshot.enabled);
        skip->setEnabled(!snapshot.items.isEmpty());
        clear->setEnabled(!snapshot.items.isEmpty());
    };
    // Run once by hand, because the notifiers report only later changes.
    refresh();
    // With view as the context object, this and the following connections end when the view is
    // destroyed.
    QObject::connect(&core.ttsQueueRevision(), &RevisionNotifier::changed, view, refresh);
    QObject::connect(&core.ttsSettingsRevision(), &RevisionNotifier::changed, view, refresh);
    QObject::connect(enabled, &LumoraCheckbox::changed, view, [view, corePtr, shellPtr](bool requested) {
        // The inner function is stored in the coroutine and outlives this handler, so it captures
        // its values by copy. If the view is closed meanwhile, the action still runs, but a
        // failure shows no toast.
        startQueueAction(view, *shellPtr, [corePtr, requested] { return corePtr->setTtsEnabled(requested); });
    });
    QObject::connect(skip, &LumoraButton::clicked, view, [view, corePtr, shellPtr] {
        startQueueAction(view, *shellPtr, [corePtr] { return corePtr->skipCurrentTts(); });
    });
    QObject::connect(clear, &LumoraButton::clicked, view, [view, corePtr, shellPtr] {
        startQueueAction(view, *shellPtr, [corePtr] { return corePtr->clearTtsQueue(); });
    });
    // The dialog can also be closed from its header, so the route is held by a QPointer and a late
    // click on Close does nothing.
    QPointer<LumoraDialogRoute> route = parts.route;
    QObject::connect(close, &LumoraButton::clicked, view, [route] {
        if (route)
            route->close();
    });
    return parts;
}

#include "moc_tts_queue_dialog.cpp"
