#pragma once

#include "features/settings/presentation/settings_card_host.h"

#include <QList>
#include <QPointer>

class SettingsLabeledRow;
class SettingsPanel;
class SettingsSpeechPort;
struct SettingsViewContext;

// How chat text is cleaned before it is spoken, in three groups: commands
// and repeated messages, text clean-up, emoji and platform emotes. A row
// that depends on another is disabled (still showing its value) while that
// one is off.
class TtsSpeechProcessingPanel final : public SettingsCardHost {
    Q_OBJECT

public:
    TtsSpeechProcessingPanel(const SettingsViewContext &context, SettingsSpeechPort &speech, QWidget *parent = nullptr);

    SettingsPanel *panel() const { return _panel; }
    // In the order shown: music commands, consecutive messages, stretched
    // words, repeated letters (a number select), strict clean-up, repeated
    // punctuation, punctuation marks (a number select), emoji, emote names,
    // first emote only.
    const QList<SettingsLabeledRow *> &rows() const { return _rows; }
    // The three group boxes.
    const QList<QWidget *> &groups() const { return _groups; }

protected:
    QWidget *build() override;

private:
    const SettingsViewContext &_context;
    QPointer<SettingsSpeechPort> _speech;
    SettingsPanel *_panel = nullptr;
    QList<SettingsLabeledRow *> _rows;
    QList<QWidget *> _groups;
};
