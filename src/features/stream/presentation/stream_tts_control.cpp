/*
 * Shows speech state in the chat header and passes the streamer's presses on. sync() takes one
 * snapshot from the facade and derives the counter text, its style and the switch position from
 * it, so the three agree. Presses travel the other way: the counter calls the context's callback,
 * and the switch goes through switchSpeech(), which starts facade actions without redrawing. A
 * changed snapshot therefore shows only once sync() runs again.
 */
#include "features/stream/presentation/stream_tts_control.h"

#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_workspace_toggle.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/localization/translator.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "features/stream/presentation/stream_async_action.h"
#include "features/stream/presentation/stream_view_context.h"

#include <QHBoxLayout>

StreamTtsQueueCounter::StreamTtsQueueCounter(LumoraThemeScope &theme, QWidget *parent) : LumoraControl(theme, parent)
{
    _label = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.labelMedium; },
                            LumoraTextColor::muted, this);
    // Without this the label, which covers the full width, would take the presses meant for the
    // control around it.
    _label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StreamTtsQueueCounter::setText(const QString &text)
{
    _label->setText(text);
    setAccessibleName(text);
    // The size hint is the label's, so the layout must be told to ask again when the text changes.
    updateGeometry();
}

QSize StreamTtsQueueCounter::sizeHint() const
{
    return _label->sizeHint();
}

QSize StreamTtsQueueCounter::minimumSizeHint() const
{
    return _label->minimumSizeHint();
}

void StreamTtsQueueCounter::activate()
{
    Q_EMIT clicked();
}

void StreamTtsQueueCounter::resizeEvent(QResizeEvent *)
{
    const int textHeight = _label->sizeHint().height();
    // Centres the text line vertically: with a height of 32 and a text height of 16 it starts at y
    // = 8.
    _label->setGeometry(0, (height() - textHeight) / 2, width(), textHeight);
}

StreamTtsControl::QueueCounts StreamTtsControl::queueCounts(const TtsSnapshot &snapshot)
{
    // Handled adds up every way an item can finish, not just being spoken: 5 spoken, 2 skipped and
    // 1 filtered give 8. Items still waiting count only as queued.
    return QueueCounts{static_cast<int>(snapshot.items.size()),
                       snapshot.spoken + snapshot.skipped + snapshot.failed + snapshot.cleared + snapshot.dropped +
                           snapshot.filtered + snapshot.muted,
                       snapshot.received};
}

QString StreamTtsControl::queueLabel(const TtsSnapshot &snapshot, const Translator &texts)
{
    // While speech is off the counts are left out, even if items remain in the snapshot.
    if (!snapshot.enabled)
        return texts.text(QStringLiteral("ui.tts_eacaf3"));
    const QueueCounts counts = queueCounts(snapshot);
    return texts.text(QStringLiteral("ui.ttsQueueProgress"), {{QStringLiteral("queued"), QString::number(counts.queued)},
                                                              {QStringLiteral("handled"), QString::number(counts.handled)},
                                                              {QStringLiteral("received"), QString::number(counts.received)}});
}

StreamTtsControl::StreamTtsControl(const StreamViewContext &context, std::function<void()> openSpeechSettings,
                                   bool compact, QWidget *parent)
    : QWidget(parent), _context(context), _openSpeechSettings(std::move(openSpeechSettings)), _compact(compact)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    _counter = new StreamTtsQueueCounter(context.theme, this);
    _counter->setToolTipText(context.tr(QStringLiteral("ui.openTTSQueueAndDiagnostics_7c0fac")));
    // With no queue callback in the context the counter stays visible but cannot be pressed.
    _counter->setEnabled(static_cast<bool>(context.openTtsQueue));
    connect(_counter, &StreamTtsQueueCounter::clicked, this, [this] {
        if (_context.openTtsQueue)
            _context.openTtsQueue();
    });
    row->addWidget(_counter);
    _toggle = new LumoraWorkspaceToggle(context.theme, this);
    _toggle->setToolTipText(context.tr(QStringLiteral("ui.toggleTTS_a2fabf")));
    connect(_toggle, &LumoraWorkspaceToggle::changed, this, &StreamTtsControl::switchSpeech);
    row->addWidget(_toggle);
    setFixedHeight(32);
    // Needs both children to exist, so it comes last.
    sync();
}

void StreamTtsControl::setCompact(bool compact)
{
    _compact = compact;
    sync();
}

QString StreamTtsControl::labelText() const
{
    return _counter->label()->text();
}

void StreamTtsControl::sync()
{
    const TtsSnapshot snapshot = _context.facade.ttsSnapshot();
    const bool enabled = snapshot.enabled;
    _counter->setText(queueLabel(snapshot, _context.texts));
    LumoraText *label = _counter->label();
    label->setStyle(enabled ? LumoraText::Style([](const LumoraTextTheme &t) { return t.labelMedium.withWeight(700); })
                             : LumoraText::Style([](const LumoraTextTheme &t) { return t.labelMedium.withWeight(500); }));
    label->setColor(enabled ? LumoraText::Color([](const LumoraTheme &t) { return t.accent(); })
                             : LumoraText::Color(LumoraTextColor::muted));
    // The width cap keeps a long count from crowding the header; compact mode roughly halves it.
    _counter->setMaximumWidth(_compact ? 86 : 160);
    _counter->updateGeometry();
    _toggle->setValue(enabled);
}

// Switching off goes straight to the facade; switching on may first be diverted to the speech
// settings.
void StreamTtsControl::switchSpeech(bool enabled)
{
    StreamWorkspaceFacade *facade = &_context.facade;
    LumoraToastController *toasts = &_context.toasts;
    // Captures the toast controller itself, so reporting a failure does not go through this
    // control.
    const auto onFailure = [toasts](const QString &failure) { toasts->error(failure); };
    if (enabled && facade->shouldPromptForMainTtsSetup()) {
        // Records the prompt as shown, then opens the settings and returns before setTtsEnabled(),
        // so this press does not turn speech on.
        startStreamAction(this, [facade] { return facade->markMainTtsSetupPromptShown(); }, onFailure);
        if (_openSpeechSettings)
            _openSpeechSettings();
        return;
    }
    startStreamAction(this, [facade, enabled] { return facade->setTtsEnabled(enabled); }, onFailure);
}

#include "moc_stream_tts_control.cpp"
