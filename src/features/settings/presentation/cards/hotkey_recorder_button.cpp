/*
 * Shows a shortcut on a button and, in recording mode, turns a key press into a HotkeyKeys value
 * for the owner's callback. The mode is fixed at construction: starting or cancelling only calls
 * back, and the owner builds a new widget for the other mode. Key presses go through
 * handleKeyEvent, which filters them and starts the detached coroutine submit. The shared
 * submitting flag is set before that call and makes further presses go unhandled while the
 * callback is awaited.
 */
#include "features/settings/presentation/cards/hotkey_recorder_button.h"

#include "features/settings/presentation/cards/hotkey_key_labels.h"
#include "features/settings/presentation/settings_view_context.h"
#include "ui/design_system/controls/lumora_button.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Prefers Qt's portable name of the key, which is also there for keys that type no text, and falls
// back to the text typed when Qt has no name for it.
QString hotkeyLogicalKeyLabel(const QKeyEvent &event)
{
    const int key = event.key();
    if (key != 0 && key != Qt::Key_unknown) {
        const QString sequence = QKeySequence(key).toString(QKeySequence::PortableText);
        if (!sequence.isEmpty())
            return sequence;
    }
    return event.text();
}

} // namespace

LumoraAccessibleFacts HotkeyRecorderButton::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::Grouping;
    facts.name = _context.text(QStringLiteral("ui.lumoraHotkeyRecorder_037f6f"));
    return facts;
}

HotkeyRecorderButton::HotkeyRecorderButton(const SettingsViewContext &context, QString shortcut, bool recording,
                                           std::function<void()> onStart, std::function<void()> onCancel,
                                           Recorded onRecorded, std::shared_ptr<bool> submitting, QWidget *parent)
    : QWidget(parent), _context(context), _recording(recording), _onCancel(std::move(onCancel)),
      _onRecorded(std::move(onRecorded)), _submitting(submitting ? std::move(submitting) : std::make_shared<bool>(false))
{
    setObjectName(context.text(QStringLiteral("ui.lumoraHotkeyRecorder_037f6f")));
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (recording) {
        _button = new LumoraButton(context.theme, context.text(QStringLiteral("ui.pressShortcut_8fcd1e")),
                                   LumoraButtonVariant::primary, LumoraButtonSize::small);
        _button->setLeadingIcon(QStringLiteral("assets/svg/keyboard.svg"));
        // A click cancels even while a combination is being saved, when handleKeyEvent no longer
        // reacts to Escape.
        connect(_button, &LumoraButton::clicked, this, [this] {
            *_submitting = false;
            if (_onCancel)
                _onCancel();
        });
        // The focus once the button is on screen.
        QTimer::singleShot(0, this, [self = QPointer<HotkeyRecorderButton>(this)] {
            if (self)
                self->setFocus(Qt::OtherFocusReason);
        });
    } else {
        *_submitting = false;
        _button = new LumoraButton(context.theme, shortcut, LumoraButtonVariant::secondary, LumoraButtonSize::small);
        _button->setLeadingIcon(QStringLiteral("assets/svg/edit.svg"));
        _onStart = std::move(onStart);
        connect(_button, &LumoraButton::clicked, this, [this] {
            if (_onStart)
                _onStart();
        });
    }
    layout->addWidget(_button);
}

void HotkeyRecorderButton::nameAfter(const QString &action)
{
    _button->setAccessibleName(action + QStringLiteral(", ") + _button->label());
}

bool HotkeyRecorderButton::event(QEvent *event)
{
    // While recording every key is the recorder's: none works as a shortcut
    // of the window (Ctrl+Shift+D can be recorded).
    if (event->type() == QEvent::ShortcutOverride && _recording) {
        // Accepting the override makes Qt deliver the key as an ordinary KeyPress to this widget
        // instead of triggering a matching shortcut.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void HotkeyRecorderButton::keyPressEvent(QKeyEvent *event)
{
    // Focused and not recording, it is a button: Enter or Space starts.
    const int key = event->key();
    // The keypad modifier is masked out because Qt sets it for the Enter key of the numeric pad,
    // which should start a recording too. Auto-repeat is excluded so that a held key doesn't start
    // it again and again.
    if (!_recording && !event->isAutoRepeat() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        if (_onStart)
            _onStart();
        return;
    }
    if (!handleKeyEvent(*event))
        QWidget::keyPressEvent(event);
}

void HotkeyRecorderButton::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The focus sits on this outer widget, so gaining and losing it has to be passed on for the
    // inner button to show the ring.
    _button->setFocusShown(true);
}

void HotkeyRecorderButton::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    _button->setFocusShown(false);
}

// Returns false for a key it doesn't take, and keyPressEvent then hands the event to QWidget. True
// means the key was consumed, which includes modifiers that only wait for the next key.
bool HotkeyRecorderButton::handleKeyEvent(const QKeyEvent &event)
{
    if (!_recording || event.type() != QEvent::KeyPress || event.isAutoRepeat() || *_submitting)
        return false;
    // Tested before the usage lookup, so Escape cancels whatever its keycode maps to. The
    // modifiers aren't looked at, so Ctrl+Escape cancels as well and can't be recorded.
    if (event.key() == Qt::Key_Escape) {
        if (_onCancel)
            _onCancel();
        return true;
    }
    // On X11 the native scan code is the X keycode. The binding is therefore taken from the
    // physical key, while the keyboard layout affects only the label.
    const std::optional<std::int64_t> usage = hotkeyHidUsageForX11Keycode(event.nativeScanCode());
    if (usage && isModifierOnlyHotkeyKey(*usage))
        return true;
    switch (event.key()) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return true; // a modifier without a physical usage of ours
    default:
        break;
    }
    if (!usage)
        return false;
    const QString label = friendlyHotkeyKeyLabel(*usage, hotkeyLogicalKeyLabel(event), _context.translator);
    if (label.isEmpty())
        return false;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Ctrl+Shift+D, for example, is stored as usage 0x70007 with the label "D", control and shift
    // true, alt and meta false.
    SettingsCorePort::HotkeyKeys keys{.keyCode = *usage,
                                      .keyLabel = label,
                                      .control = modifiers.testFlag(Qt::ControlModifier),
                                      .alt = modifiers.testFlag(Qt::AltModifier),
                                      .shift = modifiers.testFlag(Qt::ShiftModifier),
                                      .meta = modifiers.testFlag(Qt::MetaModifier)};
    *_submitting = true;
    // The flag has to be set before this call: a QCoro task starts running at once, and if the
    // callback finishes without suspending, submit has already cleared the flag on return.
    QCoro::Task<void> detached = submit(this, _submitting, _onRecorded, std::move(keys));
    return true;
}

// Static, with all its state passed by value, because the callback may lead to a rebuild that
// deletes the button during the await. The coroutine frame then still owns the callback, the flag
// and the keys, and the QPointer tells whether the button is left.
QCoro::Task<void> HotkeyRecorderButton::submit(QPointer<HotkeyRecorderButton> self, std::shared_ptr<bool> submitting,
                                               Recorded onRecorded, SettingsCorePort::HotkeyKeys keys)
{
    try {
        if (onRecorded)
            co_await onRecorded(std::move(keys));
    } catch (...) {
        // A refusal reaches the streamer through the hotkey error notice.
    }
    // If the button is gone, the flag is left alone, since another button may be using it by now.
    if (self)
        *submitting = false;
}

#include "moc_hotkey_recorder_button.cpp"
