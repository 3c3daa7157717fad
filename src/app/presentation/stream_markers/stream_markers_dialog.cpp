/*
 * Shows a session's stream markers as a column of rows and runs the actions on them: add, edit,
 * delete and opening a broadcast link. The view's state is the marker list plus the loading flag,
 * and rebuild() turns that state into widgets from scratch, so whatever changes it must call
 * rebuild() afterwards. Edits, additions and deletions do not touch the list themselves; they go
 * through the core or the editor dialog and then reload() reads it again. The actions are
 * coroutines that may outlive the view, so each checks a guarded pointer after waiting before it
 * uses a member. The dialog functions at the end place the view in a scrolling modal frame.
 */
#include "app/presentation/stream_markers/stream_markers_dialog.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_confirmation_dialog.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "app/runtime/desktop_core_facade.h"
#include "core/common/lumora_exception.h"
#include "features/history/presentation/history_dialog_frame.h"
#include "app/presentation/stream_markers/stream_marker_editor_dialog.h"
#include "app/presentation/stream_markers/stream_marker_timestamp_chip.h"
#include "features/stream_markers/presentation/stream_marker_format.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"

#include <QDateTime>
#include <QDesktopServices>

#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QColor markersWarningColor(const LumoraTheme &theme) { return theme.palette().warning; }

// A description as the delete confirmation quotes it: its lines as typed,
// without the blank ones, each on its own line.
QString markerDescriptionForConfirmation(const QString &description)
{
    QStringList lines;
    // The two-character \r\n comes first so that it counts as one break. Each kept line also loses
    // its outer spaces: "a\r\n\r\n b " becomes "a\nb", and a description of blank lines alone
    // gives an empty string.
    for (const QString &line : description.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n|\\x{2028}|\\x{2029}"))))
        if (const QString kept = line.trimmed(); !kept.isEmpty())
            lines.append(kept);
    return lines.join(QLatin1Char('\n'));
}

// The marker's place in the list, in a small square.
class StreamMarkerPositionBadge final : public QWidget {
public:
    StreamMarkerPositionBadge(LumoraThemeScope &theme, QString text) : _theme(theme), _text(std::move(text))
    {
        setFixedSize(28, 28);
        // The badge is the connection's context object, so the connection ends with it; rows are
        // thrown away at every rebuild while the theme lives on.
        QObject::connect(&theme, &LumoraThemeScope::changed, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(_theme.accent(), 0.14));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        painter.setPen(_theme.accent());
        painter.setFont(_theme.font(_theme.textTheme().labelMedium.withWeight(700)));
        painter.drawText(rect(), Qt::AlignCenter, _text);
    }

private:
    LumoraThemeScope &_theme;
    QString _text;
};

// One marker's row: a card with the texts on the left, the buttons right.
class StreamMarkerRowFrame final : public QWidget {
public:
    explicit StreamMarkerRowFrame(LumoraThemeScope &theme) : _theme(theme)
    {
        QObject::connect(&theme, &LumoraThemeScope::changed, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Radius and colours are read at each paint, so the update() connected in the constructor
        // is all a theme change needs.
        const qreal radius = _theme.components().cardRadius;
        painter.setPen(QPen(_theme.palette().border, 1));
        painter.setBrush(withAlpha(_theme.palette().surfaceHover, 0.4));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }

private:
    LumoraThemeScope &_theme;
};

} // namespace

// Builds the fixed widgets once; later calls only show, hide or refill them. The context is kept
// by reference and must outlive the view, while the core is held by a QPointer that turns null if
// the core goes first. The default opener hands links to the desktop and can be replaced through
// setUrlOpener().
StreamMarkersView::StreamMarkersView(const HistoryDialogContext &context, DesktopCoreFacade &core, QString sessionId,
                                     QWidget *parent)
    : QWidget(parent), _context(context), _core(&core), _sessionId(std::move(sessionId)),
      _openUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    LumoraThemeScope &theme = context.theme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    _errorLine = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                                markersWarningColor);
    _errorLine->setWrap(true);
    _errorLine->hide();
    column->addWidget(_errorLine);
    _spinner = new LumoraSpinner(theme, 24, 2);
    column->addWidget(_spinner, 0, Qt::AlignHCenter);
    // The empty state: the bookmark in its tile, the title and the hint.
    _emptyIcon = new LumoraIconTile(theme, QStringLiteral("assets/svg/bookmark.svg"), 48, 24);
    _emptyIcon->hide();
    column->addWidget(_emptyIcon, 0, Qt::AlignHCenter);
    _empty = new LumoraText(theme, context.text("ui.noTimestampsYet_029409"),
                            [](const LumoraTextTheme &t) { return t.titleSmall.withWeight(700); },
                            LumoraTextColor::primary);
    _empty->setAlignment(Qt::AlignHCenter);
    _empty->hide();
    column->addWidget(_empty);
    _emptyHint = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                                LumoraTextColor::muted);
    _emptyHint->setWrap(true);
    _emptyHint->setAlignment(Qt::AlignHCenter);
    _emptyHint->hide();
    column->addWidget(_emptyHint);
    // Rows get a layout of their own, so appending to it keeps them below the empty state and
    // above the stretch that pushes everything to the top.
    _list = new QVBoxLayout;
    _list->setSpacing(8);
    column->addLayout(_list);
    column->addStretch(1);

    // Created without a parent because it is shown outside this view's layout:
    // StreamMarkersDialog::open() passes it to the frame as the header's trailing widget. The view
    // still updates the count and the button inside it.
    _trailing = new QWidget;
    auto *trailingRow = new QHBoxLayout(_trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(10);
    _count = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.labelLarge.withWeight(700); },
                            LumoraTextColor::muted);
    _add = new LumoraButton(theme, context.text("ui.addTimestamp_715f8a"), LumoraButtonVariant::primary,
                            LumoraButtonSize::small);
    _add->setLeadingIcon(QStringLiteral("assets/svg/add.svg"));
    trailingRow->addWidget(_count);
    trailingRow->addWidget(_add);
    // A QCoro task starts at once and keeps running after its handle is destroyed, so dropping the
    // local here does not cancel the work.
    connect(_add, &LumoraButton::clicked, this, [this] { QCoro::Task<void> detached = addMarker(); });
    // The add rule follows the live session. The workspace changes with
    // every live event; the rows are rebuilt only when the rule flips.
    connect(&core, &StreamWorkspaceFacade::changed, this, [this] {
        // rebuild() records the new value in _shownAddable, so one flip causes one rebuild and
        // later events with the same answer cost only this comparison.
        if (canAdd() != _shownAddable)
            rebuild();
    });
    rebuild();
    // Runs as far as its first suspension before the constructor returns, so the loading state
    // replaces the empty state that the rebuild above has just set. It must come last, as it uses
    // the widgets created above.
    QCoro::Task<void> detached = reload();
}

// Gives false once the core is gone, with demo data, with no active session, and when another
// session is the active one. The answer can change at any core event, so addMarker() asks again
// and does not rely on the button being visible.
bool StreamMarkersView::canAdd() const
{
    if (!_core || _core->demoData())
        return false;
    const std::optional<LumoraSession> active = _core->activeSession();
    return active && active->sessionId() == _sessionId;
}

// An empty string clears and hides the line. Otherwise the line shows the message inside a
// translated sentence, while _error keeps the bare message for errorText().
void StreamMarkersView::setError(const QString &error)
{
    _error = error;
    _errorLine->setText(error.isEmpty() ? QString()
                                        : _context.text("ui.streamMarkerActionFailed", {{QStringLiteral("error"), error}}));
    _errorLine->setVisible(!error.isEmpty());
}

// Fetches the list and replaces the shown one. While it waits, the rows are gone and the spinner
// is shown. Calls may overlap: each takes the next generation number, and only the holder of the
// latest one may apply its result.
QCoro::Task<void> StreamMarkersView::reload()
{
    if (!_core)
        co_return;
    // These locals live in the coroutine's frame, so they can still be read after the wait even if
    // the view has been destroyed.
    QPointer<StreamMarkersView> self(this);
    QPointer<DesktopCoreFacade> core = _core;
    const quint64 generation = ++_loadGeneration;
    _loading = true;
    setError(QString());
    rebuild();
    QList<StreamMarker> markers;
    QString failure;
    try {
        markers = co_await core->streamMarkersForSession(_sessionId);
    } catch (...) {
        // The failure is kept as text and handled after the check below, because the view may be
        // gone by the time the exception arrives.
        failure = failureMessage(std::current_exception());
    }
    // Only the newest load may change the list.
    if (!self || generation != self->_loadGeneration)
        co_return;
    _loading = false;
    // A failed load leaves _markers as it was, so the rebuild below brings back the earlier rows
    // under the error line.
    if (failure.isEmpty())
        _markers = markers;
    else
        setError(failure);
    rebuild();
    // Also sent after a failed load, so listeners should look at errorText(). A superseded load
    // sends nothing.
    Q_EMIT loaded();
}

// Asks for confirmation, deletes through the core and reloads. The marker is taken by value
// because the button's handler, which holds the original copy, can be destroyed by a rebuild while
// this waits.
QCoro::Task<void> StreamMarkersView::deleteMarker(StreamMarker marker)
{
    if (!_core)
        co_return;
    QPointer<StreamMarkersView> self(this);
    QPointer<DesktopCoreFacade> core = _core;
    LumoraConfirmationDialog::Options options;
    options.confirmVariant = LumoraButtonVariant::danger;
    options.cancelLabel = _context.text("ui.cancel_77dfd2");
    // Built before the await: g++ 12 mishandles temporaries inside it.
    const QString confirmLabel = _context.text("ui.deleteTimestamp_4cc344");
    const QString icon = QStringLiteral("assets/svg/bookmark.svg");
    const QString message =
        marker.description()
            ? _context.text("ui.descriptionWillBeRemovedFromTheLumora_8574f0",
                            {{QStringLiteral("description"), markerDescriptionForConfirmation(*marker.description())}})
            : _context.text("ui.thisStreamMarkerWillBeRemovedFrom_c6a5f9");
    const QString title = _context.text("ui.deleteThisTimestamp_e27976");
    const bool confirmed =
        co_await LumoraConfirmationDialog::show(this, _context.theme, confirmLabel, icon, message, title, options);
    // The dialog may stay open for long, so the view and the core are both checked again, not just
    // the answer.
    if (!confirmed || !self || !core)
        co_return;
    QString failure;
    try {
        co_await core->deleteStreamMarker(marker);
    } catch (...) {
        failure = failureMessage(std::current_exception());
    }
    if (!self)
        co_return;
    // A failed delete stops here without reloading: reload() starts by clearing the error, which
    // would wipe the message just set.
    if (!failure.isEmpty()) {
        setError(failure);
        co_return;
    }
    co_await reload();
}

// Opens the editor on a copy of the marker, with the original capture time and session. Closing it
// without saving gives an empty result and the list is left alone; after a save the list is read
// again, provided the view still exists.
QCoro::Task<void> StreamMarkersView::editMarker(StreamMarker marker)
{
    if (!_core)
        co_return;
    QPointer<StreamMarkersView> self(this);
    const UtcTime capturedAt = marker.capturedAt();
    const QString sessionId = marker.sessionId();
    const std::optional<StreamMarker> saved =
        co_await StreamMarkerEditorDialog::show(this, _context, *_core, capturedAt, sessionId, marker);
    if (saved && self)
        co_await self->reload();
}

QCoro::Task<void> StreamMarkersView::addMarker()
{
    // The session may have ended since the button was last drawn, so the rule is checked again at
    // the click.
    if (!_core || !canAdd())
        co_return;
    QPointer<StreamMarkersView> self(this);
    // The time is taken before the editor opens, so the marker points at the moment of the click
    // and not at the later moment of saving.
    const UtcTime now = UtcTime::fromMillis(QDateTime::currentMSecsSinceEpoch());
    const QString sessionId = _sessionId;
    const std::optional<StreamMarker> saved =
        co_await StreamMarkerEditorDialog::show(this, _context, *_core, now, sessionId);
    if (saved && self)
        co_await self->reload();
}

void StreamMarkersView::openLink(const QUrl &url)
{
    // Only web pages leave the program from here.
    const QString scheme = url.scheme().toLower();
    // The scheme was lowered first, so "HTTPS" passes too. An invalid address or another scheme,
    // such as "file", shows the error and never reaches the opener.
    if (!url.isValid() || (scheme != u"https" && scheme != u"http")) {
        setError(_context.text("ui.windowsCouldNotOpenTheYouTubeLink_0f41a1"));
        return;
    }
    bool opened = false;
    try {
        // An empty opener counts as "not opened" and leads to the message below. An exception is
        // turned into an error line, so it does not escape into the Qt signal that called this.
        opened = _openUrl && _openUrl(url);
    } catch (...) {
        setError(failureMessage(std::current_exception()));
        return;
    }
    if (!opened)
        setError(_context.text("ui.windowsCouldNotOpenTheYouTubeLink_0f41a1"));
}

// Redraws everything that depends on the markers, the loading flag and the add rule. The lists
// behind the accessors are filled in step, so index i means the same marker in all of them; a new
// per-row list must be cleared and appended here too.
void StreamMarkersView::rebuild()
{
    // deleteLater() waits for the event loop, so a button whose click is still being handled is
    // not destroyed under its own handler. The lists are cleared right away so that no accessor
    // returns a widget due for deletion.
    for (QWidget *row : std::as_const(_rows))
        row->deleteLater();
    _rows.clear();
    _rowTexts.clear();
    _deleteButtons.clear();
    _editButtons.clear();
    _descriptions.clear();
    _chips.clear();
    // Read once, so that the button, the hint and _shownAddable agree. The hint tells how to add a
    // marker only when adding is possible.
    const bool addable = canAdd();
    _shownAddable = addable;
    _add->setVisible(addable);
    // An empty list says so in its body: no bare "0" beside the close button.
    _count->setVisible(!_loading && !_markers.isEmpty());
    _count->setText(QString::number(_markers.size()));
    _spinner->setVisible(_loading);
    const bool empty = !_loading && _markers.isEmpty();
    _emptyIcon->setVisible(empty);
    _empty->setVisible(empty);
    _emptyHint->setVisible(empty);
    _emptyHint->setText(_context.text(addable ? "ui.pressAltKWhenSomethingWorthRevisiting_5014ae"
                                              : "ui.thisLumoraSessionDoesNotHaveAny_f5ff13"));
    // While loading, the view shows no rows and the per-row lists stay empty, even if _markers
    // still holds the previous result.
    if (_loading)
        return;
    LumoraThemeScope &theme = _context.theme;
    int position = 0;
    for (const StreamMarker &marker : std::as_const(_markers)) {
        ++position;
        // The order matters, as the widgets below take their text by index: 0 position, 1
        // description, 2 time and adjustment, 3 author. A fifth entry with the platform positions,
        // or the note that there are none, is appended further down.
        QStringList texts{
            QString::number(position), marker.description().value_or(_context.text("ui.untitledMoment_705693")),
            _context.text("ui.markedTimeAdjustmentFromCapture_f35e36",
                          {{QStringLiteral("time"), formatStreamMarkerClock(marker.markedAt())},
                           {QStringLiteral("adjustment"), formatStreamMarkerAdjustment(marker.adjustment())}}),
            _context.text("ui.streamMarkerAddedBy", {{QStringLiteral("user"), streamMarkerAuthorText(_context.texts, marker.createdBy())}})};
        auto *row = new StreamMarkerRowFrame(theme);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 10, 12, 10);
        line->setSpacing(12);
        auto *badge = new StreamMarkerPositionBadge(theme, texts[0]);
        line->addWidget(badge, 0, Qt::AlignTop);
        auto *textColumn = new QVBoxLayout;
        textColumn->setSpacing(3);
        auto *description = new LumoraText(theme, texts[1],
                                           [](const LumoraTextTheme &t) { return t.bodyMedium.withWeight(600); },
                                           LumoraTextColor::primary);
        // Its own lines as typed, two at most, the second cut with an ellipsis.
        description->setWrap(true);
        description->setMaximumLines(descriptionLines);
        description->setObjectName(QStringLiteral("markerDescription"));
        textColumn->addWidget(description);
        _descriptions.append(description);
        textColumn->addWidget(new LumoraText(theme, texts[2], [](const LumoraTextTheme &t) { return t.bodySmall; },
                                             LumoraTextColor::muted));
        textColumn->addWidget(new LumoraText(theme, texts[3], [](const LumoraTextTheme &t) { return t.bodySmall; },
                                             LumoraTextColor::muted));
        // Stays empty for a marker without platform positions but is still appended to _chips,
        // which keeps that list aligned with the rows.
        QList<StreamMarkerTimestampChip *> rowChips;
        if (marker.platformTimestamps().isEmpty()) {
            texts.append(_context.text("ui.sessionMarkerOnly_a7b4e0"));
            textColumn->addWidget(new LumoraText(theme, texts[4],
                                                 [](const LumoraTextTheme &t) { return t.labelSmall; },
                                                 LumoraTextColor::muted));
        } else {
            auto *chipBox = new QWidget;
            auto *wrap = new LumoraWrapLayout(Qt::AlignLeft, 6, 6, chipBox);
            QStringList offsets;
            for (const StreamMarkerPlatformTimestamp &timestamp : marker.platformTimestamps()) {
                const QString offset = formatStreamMarkerOffset(timestamp.offset);
                // Every chip is offered as a link; the chip itself decides whether its platform
                // and video id allow one, and otherwise ignores the tooltip.
                auto *chip = new StreamMarkerTimestampChip(
                    theme, timestamp, true, _context.text("ui.streamMarkerOpenYouTube", {{QStringLiteral("time"), offset}}));
                connect(chip, &StreamMarkerTimestampChip::linkActivated, this, [this](const QUrl &url) { openLink(url); });
                wrap->addWidget(chip);
                rowChips.append(chip);
                offsets.append(displayLabel(timestamp.platform) + QLatin1Char(' ') + offset);
            }
            // All positions share one entry, each as platform label and offset, so a row has five
            // texts however many platforms it has.
            texts.append(offsets.join(QStringLiteral(", ")));
            textColumn->addSpacing(4);
            textColumn->addWidget(chipBox);
        }
        // The stretch of 1 gives the texts all spare width and keeps the two buttons at the right
        // edge.
        line->addLayout(textColumn, 1);
        auto *edit = new LumoraIconButton(theme, QStringLiteral("assets/svg/edit.svg"),
                                          _context.text("ui.editTimestamp_633a41"), LumoraButtonVariant::ghost,
                                          LumoraButtonSize::small);
        auto *remove = new LumoraIconButton(theme, QStringLiteral("assets/svg/trash.svg"),
                                            _context.text("ui.deleteTimestamp_4cc344"), LumoraButtonVariant::danger,
                                            LumoraButtonSize::small);
        line->addWidget(edit, 0, Qt::AlignTop);
        line->addWidget(remove, 0, Qt::AlignTop);
        // The handlers hold their own copy of the marker, because a reload replaces _markers and
        // would leave a reference into it dangling.
        connect(edit, &LumoraIconButton::clicked, this,
                [this, marker] { QCoro::Task<void> detached = editMarker(marker); });
        connect(remove, &LumoraIconButton::clicked, this,
                [this, marker] { QCoro::Task<void> detached = deleteMarker(marker); });
        _list->addWidget(row);
        _rows.append(row);
        _rowTexts.append(texts);
        _editButtons.append(edit);
        _deleteButtons.append(remove);
        _chips.append(rowChips);
    }
}

// Builds the view, wraps it for scrolling and opens the modal frame without waiting for it to
// close. The dialog context must outlive the opened dialog, since the view keeps a reference to
// it. The returned pointers turn null when their widgets are destroyed.
StreamMarkersDialog::Parts StreamMarkersDialog::open(QWidget *context, const HistoryDialogContext &dialog,
                                                     DesktopCoreFacade &core, QString sessionId)
{
    Parts parts;
    auto *view = new StreamMarkersView(dialog, core, std::move(sessionId));
    auto *padded = new QWidget;
    auto *paddedLayout = new QVBoxLayout(padded);
    paddedLayout->setContentsMargins(16, 16, 16, 16);
    paddedLayout->addWidget(view);
    QScrollArea *scroll = newLumoraScrollArea(dialog.theme, padded, true, nullptr);
    LumoraDialogOptions options;
    options.title = dialog.text("ui.streamTimestamps_e4ee2b");
    options.subtitle = dialog.text("ui.sessionMomentsWithASeparateTimelineFor_32ec87");
    options.icon = QStringLiteral("assets/svg/bookmark.svg");
    options.content = scroll;
    // The count and add button go to the header while the rest of the view scrolls below, so they
    // stay in sight in a long list.
    options.trailing = view->headerTrailing();
    options.showCloseButton = true;
    options.maxWidth = 720;
    options.maxHeight = 720;
    // The 16-pixel margin already sits inside the scrolled widget, so the frame adds none of its
    // own.
    options.contentPadding = QMarginsF(0, 0, 0, 0);
    options.expandContent = true;
    const HistoryDialogFrame frame = openHistoryDialog(context, dialog, std::move(options));
    parts.route = frame.route;
    parts.view = view;
    parts.close = frame.close;
    return parts;
}

QCoro::Task<void> StreamMarkersDialog::show(QWidget *context, const HistoryDialogContext &dialog,
                                            DesktopCoreFacade &core, QString sessionId)
{
    // open() runs while this argument is evaluated, so the dialog is already open before the
    // coroutine waits for its route to close.
    QCoro::Task<void> closing = historyDialogClosed(open(context, dialog, core, std::move(sessionId)).route);
    co_await std::move(closing);
}

#include "moc_stream_markers_dialog.cpp"
