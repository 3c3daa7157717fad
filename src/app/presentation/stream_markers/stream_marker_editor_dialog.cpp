#include "app/presentation/stream_markers/stream_marker_editor_dialog.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "app/runtime/desktop_core_facade.h"
#include "core/common/lumora_exception.h"

#include <QDateTime>
#include <QVBoxLayout>

namespace {

constexpr int markerDescriptionMaxLength = 500;
// Far enough for any stream, small enough that the sum cannot overflow.
constexpr qint64 markerAdjustmentLimitSeconds = 7 * 24 * 3600;

QString markerAdjustmentText(std::chrono::microseconds adjustment)
{
    return QString::number(std::chrono::duration_cast<std::chrono::seconds>(adjustment).count());
}

} // namespace

StreamMarkerEditorView::StreamMarkerEditorView(const HistoryDialogContext &context, DesktopCoreFacade &core,
                                               UtcTime capturedAt, QString sessionId,
                                               std::optional<StreamMarker> existing, QWidget *parent)
    : QWidget(parent), _context(context), _core(&core), _capturedAt(existing ? existing->capturedAt() : capturedAt),
      _sessionId(existing ? existing->sessionId() : std::move(sessionId)), _existing(std::move(existing))
{
    LumoraThemeScope &theme = context.theme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    _captured = new LumoraText(theme, context.text("ui.markerCapturedAt", {{QStringLiteral("time"), clockText(_capturedAt)}}),
                               [](const LumoraTextTheme &t) { return t.bodyMedium; }, LumoraTextColor::primary);
    column->addWidget(_captured);

    _adjustment = new LumoraTextField(theme, context.text("ui.markerAdjustmentSeconds"));
    _adjustment->input()->setInputFilter([](const QString &text) {
        QString kept;
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text[i].isDigit() || (i == 0 && text[i] == u'-'))
                kept.append(text[i]);
        return kept;
    });
    _adjustment->input()->setMaxLength(8);
    _adjustment->input()->setText(_existing ? markerAdjustmentText(_existing->adjustment()) : QStringLiteral("0"));
    column->addWidget(_adjustment);
    _marked = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                             LumoraTextColor::muted);
    column->addWidget(_marked);

    _description = new LumoraTextField(theme, context.text("ui.descriptionOptional_388de6"), 3);
    _description->input()->setPlaceholder(context.text("ui.untitledMoment_705693"));
    _description->input()->setMaxLength(markerDescriptionMaxLength);
    _description->input()->setText(_existing ? _existing->description().value_or(QString()) : QString());
    column->addWidget(_description);

    _errorLine = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                                LumoraTextColor::danger);
    _errorLine->setWrap(true);
    _errorLine->hide();
    column->addWidget(_errorLine);
    column->addStretch(1);

    connect(_adjustment->input(), &LumoraInput::edited, this, [this] {
        setError(QString());
        showMarkedTime();
    });
    showMarkedTime();
}

QString StreamMarkerEditorView::clockText(UtcTime time)
{
    return QDateTime::fromMSecsSinceEpoch(time.micros() / 1000).toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

std::optional<std::chrono::seconds> StreamMarkerEditorView::adjustment() const
{
    const QString text = _adjustment->input()->text().trimmed();
    if (text.isEmpty())
        return std::chrono::seconds(0);
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    if (!ok || seconds > markerAdjustmentLimitSeconds || seconds < -markerAdjustmentLimitSeconds)
        return std::nullopt;
    return std::chrono::seconds(seconds);
}

void StreamMarkerEditorView::showMarkedTime()
{
    const std::optional<std::chrono::seconds> shift = adjustment();
    _marked->setText(shift ? _context.text("ui.markerMarkedAt", {{QStringLiteral("time"), clockText(_capturedAt + *shift)}})
                           : QString());
}

void StreamMarkerEditorView::setError(const QString &error)
{
    _error = error;
    _errorLine->setText(error);
    _errorLine->setVisible(!error.isEmpty());
}

QCoro::Task<std::optional<StreamMarker>> StreamMarkerEditorView::save()
{
    if (_saving || !_core)
        co_return std::nullopt;
    const std::optional<std::chrono::seconds> shift = adjustment();
    if (!shift) {
        setError(_context.text("ui.markerAdjustmentInvalid"));
        co_return std::nullopt;
    }
    const QString typed = _description->input()->text().trimmed();
    const std::optional<QString> description = typed.isEmpty() ? std::nullopt : std::optional<QString>(typed);
    QPointer<StreamMarkerEditorView> self(this);
    QPointer<DesktopCoreFacade> core = _core;
    _saving = true;
    setError(QString());
    Q_EMIT savingChanged(true);
    std::optional<StreamMarker> stored;
    QString failure;
    try {
        if (_existing)
            stored = co_await core->updateStreamMarker(*shift, description, *_existing);
        else
            stored = co_await core->createStreamMarker(*shift, _capturedAt, description, _sessionId);
    } catch (...) {
        failure = exceptionText(std::current_exception());
    }
    if (!self)
        co_return stored;
    _saving = false;
    Q_EMIT savingChanged(false);
    if (!stored)
        setError(failure);
    else
        _existing = stored;
    co_return stored;
}

StreamMarkerEditorDialog::Parts StreamMarkerEditorDialog::open(QWidget *context, const HistoryDialogContext &dialog,
                                                               DesktopCoreFacade &core, UtcTime capturedAt,
                                                               QString sessionId, std::optional<StreamMarker> existing)
{
    Parts parts;
    const bool editing = existing.has_value();
    auto *view = new StreamMarkerEditorView(dialog, core, capturedAt, std::move(sessionId), std::move(existing));
    auto *cancel = new LumoraButton(dialog.theme, dialog.text("ui.cancel_77dfd2"), LumoraButtonVariant::ghost,
                                    LumoraButtonSize::small);
    auto *save = new LumoraButton(dialog.theme, dialog.text("ui.saveTimestamp_c91baa"), LumoraButtonVariant::primary,
                                  LumoraButtonSize::small);
    LumoraDialogOptions options;
    options.title = dialog.text(editing ? "ui.editTimestamp_633a41" : "ui.addTimestamp_715f8a");
    options.icon = QStringLiteral("assets/svg/bookmark.svg");
    options.content = view;
    options.actions = new LumoraDialogActions({cancel, save});
    options.maxWidth = 480;
    parts.route = LumoraDialogShell::show(context, dialog.theme, std::move(options));
    parts.view = view;
    parts.save = save;
    parts.cancel = cancel;
    parts.saved = std::make_shared<std::optional<StreamMarker>>();

    QPointer<LumoraDialogRoute> route = parts.route;
    QObject::connect(cancel, &LumoraButton::clicked, cancel, [route, view] {
        if (route && !view->isSaving())
            route->close();
    });
    QObject::connect(view, &StreamMarkerEditorView::savingChanged, save, [save, cancel](bool saving) {
        save->setEnabled(!saving);
        cancel->setEnabled(!saving);
    });
    std::shared_ptr<std::optional<StreamMarker>> saved = parts.saved;
    QPointer<StreamMarkerEditorView> guardedView(view);
    QObject::connect(save, &LumoraButton::clicked, save, [route, guardedView, saved] {
        QCoro::Task<void> detached = [](QPointer<LumoraDialogRoute> target, QPointer<StreamMarkerEditorView> editor,
           std::shared_ptr<std::optional<StreamMarker>> result) -> QCoro::Task<void> {
            if (!editor)
                co_return;
            std::optional<StreamMarker> stored = co_await editor->save();
            if (!stored)
                co_return;
            *result = std::move(stored);
            if (target)
                target->close(true);
        }(route, guardedView, saved);
    });
    return parts;
}

QCoro::Task<std::optional<StreamMarker>> StreamMarkerEditorDialog::show(QWidget *context,
                                                                        const HistoryDialogContext &dialog,
                                                                        DesktopCoreFacade &core, UtcTime capturedAt,
                                                                        QString sessionId,
                                                                        std::optional<StreamMarker> existing)
{
    const Parts parts = open(context, dialog, core, capturedAt, std::move(sessionId), std::move(existing));
    if (parts.route)
        co_await parts.route->finished();
    co_return *parts.saved;
}

#include "moc_stream_marker_editor_dialog.cpp"
