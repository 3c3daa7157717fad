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

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int markerTimeColumnWidth = 76;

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
        const qreal radius = _theme.components().cardRadius;
        painter.setPen(QPen(_theme.palette().border, 1));
        painter.setBrush(withAlpha(_theme.palette().surfaceHover, 0.4));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }

private:
    LumoraThemeScope &_theme;
};

} // namespace

StreamMarkersView::StreamMarkersView(const HistoryDialogContext &context, DesktopCoreFacade &core, QString sessionId,
                                     QWidget *parent)
    : QWidget(parent), _context(context), _core(&core), _sessionId(std::move(sessionId))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    _errorLine = new LumoraText(context.theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                                LumoraTextColor::danger);
    _errorLine->setWrap(true);
    _errorLine->hide();
    column->addWidget(_errorLine);
    _empty = new LumoraText(context.theme, context.text("ui.noTimestampsYet_029409"),
                            [](const LumoraTextTheme &t) { return t.bodyMedium; }, LumoraTextColor::muted);
    _empty->hide();
    column->addWidget(_empty);
    _list = new QVBoxLayout;
    _list->setSpacing(8);
    column->addLayout(_list);
    column->addStretch(1);
    QCoro::Task<void> detached = reload();
}

void StreamMarkersView::setError(const QString &error)
{
    _error = error;
    _errorLine->setText(error);
    _errorLine->setVisible(!error.isEmpty());
}

QCoro::Task<void> StreamMarkersView::reload()
{
    if (!_core)
        co_return;
    QPointer<StreamMarkersView> self(this);
    QPointer<DesktopCoreFacade> core = _core;
    const quint64 generation = ++_loadGeneration;
    _loading = true;
    QList<StreamMarker> markers;
    QString failure;
    try {
        markers = co_await core->streamMarkersForSession(_sessionId);
    } catch (...) {
        failure = exceptionText(std::current_exception());
    }
    // A newer load answers for both.
    if (!self || generation != self->_loadGeneration)
        co_return;
    _loading = false;
    if (failure.isEmpty()) {
        _markers = markers;
        setError(QString());
    } else {
        setError(failure);
    }
    rebuild();
    Q_EMIT loaded();
}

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
    const QString confirmLabel = _context.text("ui.delete_f6fdbe");
    const QString icon = QStringLiteral("assets/svg/trash.svg");
    const QString message = _context.text("ui.thisStreamMarkerWillBeRemovedFrom_c6a5f9");
    const QString title = _context.text("ui.deleteTimestamp_4cc344");
    const bool confirmed =
        co_await LumoraConfirmationDialog::show(this, _context.theme, confirmLabel, icon, message, title, options);
    if (!confirmed || !self || !core)
        co_return;
    QString failure;
    try {
        co_await core->deleteStreamMarker(marker);
    } catch (...) {
        failure = exceptionText(std::current_exception());
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        setError(failure);
        co_return;
    }
    co_await reload();
}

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

void StreamMarkersView::rebuild()
{
    for (QWidget *row : std::as_const(_rows))
        row->deleteLater();
    _rows.clear();
    _rowTexts.clear();
    _deleteButtons.clear();
    _editButtons.clear();
    _empty->setVisible(_markers.isEmpty() && _error.isEmpty());
    LumoraThemeScope &theme = _context.theme;
    for (const StreamMarker &marker : std::as_const(_markers)) {
        const QStringList texts{StreamMarkerEditorView::clockText(marker.markedAt()),
                                marker.description().value_or(_context.text("ui.untitledMoment_705693")),
                                marker.createdBy().label()};
        auto *row = new StreamMarkerRowFrame(theme);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 10, 12, 10);
        line->setSpacing(12);
        auto *time = new LumoraText(theme, texts[0], [](const LumoraTextTheme &t) { return t.labelLarge.withWeight(600); },
                                    LumoraTextColor::accent);
        // One width for every time, so the descriptions line up.
        time->setFixedWidth(markerTimeColumnWidth);
        line->addWidget(time);
        auto *textColumn = new QVBoxLayout;
        textColumn->setSpacing(2);
        auto *description = new LumoraText(theme, texts[1], [](const LumoraTextTheme &t) { return t.bodyMedium; },
                                           LumoraTextColor::primary);
        description->setWrap(true);
        textColumn->addWidget(description);
        textColumn->addWidget(new LumoraText(theme, texts[2], [](const LumoraTextTheme &t) { return t.bodySmall; },
                                             LumoraTextColor::muted));
        line->addLayout(textColumn, 1);
        auto *edit = new LumoraButton(theme, _context.text("ui.editTimestamp_633a41"), LumoraButtonVariant::ghost,
                                      LumoraButtonSize::small);
        edit->setLeadingIcon(QStringLiteral("assets/svg/edit.svg"));
        auto *remove = new LumoraButton(theme, _context.text("ui.delete_f6fdbe"), LumoraButtonVariant::ghost,
                                        LumoraButtonSize::small);
        remove->setLeadingIcon(QStringLiteral("assets/svg/trash.svg"));
        line->addWidget(edit);
        line->addWidget(remove);
        connect(edit, &LumoraButton::clicked, this, [this, marker] { QCoro::Task<void> detached = editMarker(marker); });
        connect(remove, &LumoraButton::clicked, this,
                [this, marker] { QCoro::Task<void> detached = deleteMarker(marker); });
        _list->addWidget(row);
        _rows.append(row);
        _rowTexts.append(texts);
        _editButtons.append(edit);
        _deleteButtons.append(remove);
    }
}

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
    options.icon = QStringLiteral("assets/svg/bookmark.svg");
    options.content = scroll;
    options.maxWidth = 640;
    options.maxHeight = 640;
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
    QCoro::Task<void> closing = historyDialogClosed(open(context, dialog, core, std::move(sessionId)).route);
    co_await std::move(closing);
}

#include "moc_stream_markers_dialog.cpp"
