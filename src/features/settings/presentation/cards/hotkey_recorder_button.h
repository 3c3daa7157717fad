#pragma once

#include "features/settings/application/settings_core_port.h"
#include "ui/design_system/accessibility/lumora_accessible.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>

class LumoraButton;
class QKeyEvent;
struct SettingsViewContext;

// The button of one global shortcut: it shows the shortcut and starts a
// recording, by a click or, focused (Tab stops here and the kit's focus
// ring shows around the button), by Enter or Space; while recording it reads
// "Press shortcut", takes the keyboard focus and turns the next key press
// with its modifiers into a binding (no window shortcut takes a key from it
// then). Escape cancels; modifier keys alone wait for the key that completes
// the combination; a press while the last one is being saved is ignored.
class HotkeyRecorderButton final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT

public:
    // It takes the keyboard focus to record: read as the recorder's group,
    // named so, around its button.
    LumoraAccessibleFacts accessibleFacts() const override;

    using Recorded = std::function<QCoro::Task<void>(SettingsCorePort::HotkeyKeys)>;

    // `submitting` is shared by the buttons the card builds for one
    // recording, so a rebuild while a combination is saved keeps ignoring keys.
    HotkeyRecorderButton(const SettingsViewContext &context, QString shortcut, bool recording,
                         std::function<void()> onStart, std::function<void()> onCancel, Recorded onRecorded,
                         std::shared_ptr<bool> submitting, QWidget *parent = nullptr);

    // Names the button after the shortcut's action as well as what it shows
    // ("Toggle overlay, Alt + M"): every row's button shows only keys.
    void nameAfter(const QString &action);

    bool isRecording() const { return _recording; }
    bool isSubmitting() const { return *_submitting; }
    LumoraButton *button() const { return _button; }
    // Handles one key event; whether it was taken.
    bool handleKeyEvent(const QKeyEvent &event);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    static QCoro::Task<void> submit(QPointer<HotkeyRecorderButton> self, std::shared_ptr<bool> submitting,
                                    Recorded onRecorded, SettingsCorePort::HotkeyKeys keys);

    const SettingsViewContext &_context;
    bool _recording;
    std::function<void()> _onStart;
    std::function<void()> _onCancel;
    Recorded _onRecorded;
    std::shared_ptr<bool> _submitting;
    LumoraButton *_button;
};
