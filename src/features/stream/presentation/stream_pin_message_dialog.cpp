/*
 * Asks for a message and a duration, pins them through the facade and keeps the input as a draft
 * for the next opening. The static show reads the stored draft before it builds the widget, then
 * wires the buttons and waits for the route to finish. Edits schedule a delayed save, while
 * closing saves at once. A failed pin leaves the dialog open with an error; a successful one
 * closes it.
 */
#include "features/stream/presentation/stream_pin_message_dialog.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_select.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/controls/lumora_workspace_icon_button.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/localization/translator.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "core/common/clock.h"
#include "features/stream/presentation/stream_view_context.h"

#include <QHash>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

// Callers start this without awaiting it. The store and the draft are taken by value, so the write
// works on its own copies and can outlast the dialog.
QCoro::Task<void> saveStreamPinDraft(StreamPinDraftStore store, StreamPinDraft draft)
{
    try {
        co_await store.write(std::move(draft));
    } catch (...) {
        // A draft that could not be saved is only lost for next time.
    }
}

} // namespace

// The text is taken by value because it is used after the first suspension. The context is only
// referenced, so it must live until the dialog has finished.
QCoro::Task<void> StreamPinMessageDialog::show(QWidget *anchor, const StreamViewContext &context, QString initialText)
{
    QPointer<QWidget> alive(anchor);
    const StreamPinDraftStore store(context.dataDirectory, context.saves);
    const StreamPinDraft draft = co_await store.read();
    // The anchor may have been destroyed or hidden while the draft was being read; then no dialog
    // is opened.
    if (!alive || !alive->isVisible())
        co_return;
    auto *dialog = new StreamPinMessageDialog(context, initialText, draft);
    LumoraDialogOptions options;
    options.title = context.tr(QStringLiteral("ui.pinMessage_f04bd4"));
    options.icon = QStringLiteral("assets/svg/pin.svg");
    options.maxWidth = 460;
    options.content = dialog;
    auto *cancel = new LumoraButton(context.theme, context.tr(QStringLiteral("ui.cancel_77dfd2")),
                                    LumoraButtonVariant::ghost);
    auto *pin = new LumoraButton(context.theme, context.tr(QStringLiteral("ui.pin_9c9184")), LumoraButtonVariant::primary);
    QObject::connect(cancel, &LumoraButton::clicked, dialog, &StreamPinMessageDialog::cancel);
    QObject::connect(pin, &LumoraButton::clicked, dialog, &StreamPinMessageDialog::pin);
    dialog->_pinButton = pin;
    options.actions = new LumoraDialogActions({cancel, pin});
    LumoraDialogRoute *route = LumoraDialogShell::show(alive, context.theme, std::move(options));
    // The route exists only once the shell is shown. Until it is set here, cancel() does nothing.
    dialog->setRoute(route);
    co_await route->finished();
}

// Drops the returned task: the coroutine runs on by itself, and show has its own copy of the text.
void StreamPinMessageDialog::open(QWidget *anchor, const StreamViewContext &context, const QString &initialText)
{
    show(anchor, context, initialText);
}

StreamPinMessageDialog::StreamPinMessageDialog(const StreamViewContext &context, const QString &initialText,
                                               const StreamPinDraft &draft, QWidget *parent)
    : QWidget(parent), _context(context), _store(context.dataDirectory, context.saves), _durationSeconds(draft.durationSeconds)
{
    LumoraThemeScope &theme = context.theme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(8);
    auto *field = new LumoraTextField(theme, context.tr(QStringLiteral("ui.message_68f414")), 4, this);
    _input = field->input();
    _input->setPlaceholder(context.tr(QStringLiteral("ui.messageToShowAboveTheChat_2b2b21")));
    _input->setMaxLength(static_cast<int>(StreamPinDraft::maxTextLength));
    _input->setAutofocus(true);
    const QString trimmed = initialText.trimmed();
    // Text from the caller wins over the draft, but blank text does not count: "  hi " fills in
    // "hi", while "   " brings back the draft.
    _input->setText(trimmed.isEmpty() ? draft.text : trimmed);
    // edited() uses _clear and _errorLabel, which are created further down, so the field is filled
    // before this connection is made.
    connect(_input, &LumoraInput::edited, this, &StreamPinMessageDialog::edited);
    _input->editor()->installEventFilter(this);
    fieldRow->addWidget(field, 1);
    _clear = new LumoraWorkspaceIconButton(theme, QStringLiteral("assets/svg/close.svg"),
                                           context.tr(QStringLiteral("ui.clearSavedMessage_b11f0d")), this);
    _clear->setVisible(!_input->text().isEmpty());
    connect(_clear, &LumoraWorkspaceIconButton::pressed, this, [this] {
        // Calling edited() hides this button, removes an old error and schedules a save of the
        // empty text.
        _input->setText(QString());
        edited();
    });
    fieldRow->addWidget(_clear, 0, Qt::AlignTop);
    column->addLayout(fieldRow);

    auto *durationCaption = new LumoraText(theme, context.tr(QStringLiteral("ui.duration_137000")),
                                           [](const LumoraTextTheme &t) { return t.labelMedium.withWeight(600); },
                                           LumoraTextColor::primary, this);
    column->addWidget(durationCaption);
    // The stored label is English; the streamer reads the duration in their language.
    QHash<int, QString> durationTexts{{60, context.tr(QStringLiteral("ui.pinDuration1Minute"))},
                                      {300, context.tr(QStringLiteral("ui.pinDuration5Minutes"))},
                                      {600, context.tr(QStringLiteral("ui.pinDuration10Minutes"))},
                                      {1800, context.tr(QStringLiteral("ui.pinDuration30Minutes"))},
                                      {3600, context.tr(QStringLiteral("ui.pinDuration1Hour"))}};
    // Any duration missing from the table above gets this label. A new one of 900 seconds, for
    // example, would read as two hours until it has its own entry.
    const QString longest = context.tr(QStringLiteral("ui.pinDuration2Hours"));
    auto *durations = new LumoraSelect<int>(
        theme, [durationTexts, longest](const int &seconds) { return durationTexts.value(seconds, longest); }, this);
    durations->setLabelledBy(durationCaption);
    durations->setItems(StreamPinDraft::durationsSeconds());
    durations->setValue(_durationSeconds);
    durations->setOnChanged([this, durations](const int &seconds) {
        setDurationSeconds(seconds);
        durations->setValue(seconds);
    });
    column->addWidget(durations);

    _errorLabel = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                                 [](const LumoraTheme &t) { return t.colorScheme().error; }, this);
    _errorLabel->setWrap(true);
    _errorLabel->hide();
    column->addWidget(_errorLabel);
}

StreamPinMessageDialog::~StreamPinMessageDialog() = default;

void StreamPinMessageDialog::setRoute(LumoraDialogRoute *route)
{
    _route = route;
    // However the dialog closes, the draft is saved at once.
    connect(route, &LumoraOverlay::closed, this, [this] { saveDraftNow(); });
}

// Returns the text as typed, untrimmed, unlike the text that pinNow sends.
StreamPinDraft StreamPinMessageDialog::draft() const
{
    return StreamPinDraft{_input->text(), _durationSeconds};
}

void StreamPinMessageDialog::setDurationSeconds(int seconds)
{
    _durationSeconds = seconds;
    saveDraftSoon();
}

void StreamPinMessageDialog::edited()
{
    _clear->setVisible(!_input->text().isEmpty());
    setError(QString());
    saveDraftSoon();
}

void StreamPinMessageDialog::setError(const QString &error)
{
    _error = error;
    _errorLabel->setText(error);
    _errorLabel->setVisible(!error.isEmpty());
}

// Each call replaces the pending timer, so a burst of typing ends in one write: edits at 0, 100
// and 200 ms are saved at about 550 ms. The draft is read when the timer fires, not when it is
// set.
void StreamPinMessageDialog::saveDraftSoon()
{
    _saveTimer = _context.clock.singleShot(std::chrono::milliseconds(350),
                                           [this] { saveStreamPinDraft(_store, draft()); });
}

void StreamPinMessageDialog::saveDraftNow()
{
    // Drops the pending delayed save, which would only write the same draft again.
    _saveTimer.reset();
    saveStreamPinDraft(_store, draft());
}

// Does not discard the input: closing the route still saves the draft.
void StreamPinMessageDialog::cancel()
{
    if (_route)
        _route->close();
}

void StreamPinMessageDialog::pin()
{
    pinNow();
}

QCoro::Task<void> StreamPinMessageDialog::pinNow()
{
    // Ignores a second click or Return while a request is running, and any after one has
    // succeeded.
    if (_pinned || _pinning)
        co_return;
    const QString text = _input->text().trimmed();
    // Checked after trimming, so surrounding spaces neither make a message valid nor count towards
    // its length.
    if (text.isEmpty() || text.size() > StreamPinDraft::maxTextLength) {
        setError(_context.tr(QStringLiteral("ui.enterAMessageUpTo1000Characters_639d8c")));
        co_return;
    }
    QPointer<StreamPinMessageDialog> self(this);
    StreamWorkspaceFacade &facade = _context.facade;
    // Converts seconds to the milliseconds the facade takes: 300 becomes 300000.
    const std::chrono::milliseconds duration = std::chrono::seconds(_durationSeconds);
    _pinning = true;
    bool failed = false;
    try {
        co_await facade.setPinnedMessage(text, duration);
    } catch (...) {
        // Only a local flag is set here, because the dialog may be gone by now; members are
        // touched only after the check of self below.
        failed = true;
    }
    if (!self)
        co_return;
    // Cleared before the failure branch, so the user can try again after an error.
    _pinning = false;
    if (failed) {
        setError(_context.tr(QStringLiteral("ui.couldNotPinThisMessage_80ad61")));
        co_return;
    }
    // The pinned text stays as the draft, so the next opening without text of its own offers it
    // again.
    saveDraftNow();
    _pinned = true;
    if (_pinButton)
        _pinButton->setEnabled(false);
    if (_route)
        _route->close();
}

// Return without a modifier pins the message and is swallowed, so the editor gets no line break
// from it. With Shift it goes on to the editor as usual.
bool StreamPinMessageDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _input->editor() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            pin();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_stream_pin_message_dialog.cpp"
