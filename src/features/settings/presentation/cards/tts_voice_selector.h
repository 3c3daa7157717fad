#pragma once

#include "ui/design_system/controls/lumora_select.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class SettingsNotice;
class SettingsSpeechPort;
struct SettingsViewContext;

// The hosted voice of chat speech, by the catalog's state: a spinner while
// it loads, a notice when it is empty or failed or has no voice for the
// speech language, else a select of the offered voices.
class TtsVoiceSelector final : public QWidget {
    Q_OBJECT

public:
    TtsVoiceSelector(const SettingsViewContext &context, SettingsSpeechPort &speech, const QStringList &options,
                     const std::optional<QString> &selectedVoiceId, const QString &languageCode,
                     QWidget *parent = nullptr);

    LumoraSelect<QString> *select() const { return _select; }
    SettingsNotice *notice() const { return _notice; }
    bool showsSpinner() const { return _spinner; }

private:
    LumoraSelect<QString> *_select = nullptr;
    SettingsNotice *_notice = nullptr;
    bool _spinner = false;
};
