#pragma once

#include "features/settings/presentation/settings_card_host.h"
#include "ui/design_system/controls/lumora_select.h"

#include <QPointer>

class GeminiSummaryStyleEditor;
class LumoraText;
class LumoraTextField;
class SettingsSummaryPort;
struct SettingsViewContext;

// The provider and the voice that speak the AI summary. Choosing Gemini
// without a stored key is only shown (with the way to connect it), nothing
// is stored; with a key, the Gemini speaking style of the summary follows.
class SummaryVoiceSelector final : public SettingsCardHost {
    Q_OBJECT

public:
    SummaryVoiceSelector(const SettingsViewContext &context, SettingsSummaryPort &summary, QWidget *parent = nullptr);

    // "gemini" while Gemini was chosen without a key, else the stored voice's.
    QString shownProvider() const;
    LumoraSelect<QString> *providerSelect() const { return _provider; }
    LumoraSelect<QString> *voiceSelect() const { return _voice; }
    // The loading, error, empty or "connect Gemini" line instead of the select.
    LumoraText *voiceMessage() const { return _message; }
    bool showsSpinner() const { return _spinner; }
    GeminiSummaryStyleEditor *styleEditor() const { return _style; }

    void chooseProvider(const QString &id);

protected:
    QWidget *build() override;

private:
    const SettingsViewContext &_context;
    QPointer<SettingsSummaryPort> _summary;
    bool _geminiWithoutKey = false;
    LumoraSelect<QString> *_provider = nullptr;
    LumoraSelect<QString> *_voice = nullptr;
    LumoraText *_message = nullptr;
    bool _spinner = false;
    QPointer<GeminiSummaryStyleEditor> _style;
};

// The speaking style used when the summary is spoken with a Gemini voice;
// every edit is stored at once. The text is the user's while it is shown.
class GeminiSummaryStyleEditor final : public QWidget {
    Q_OBJECT

public:
    GeminiSummaryStyleEditor(const SettingsViewContext &context, SettingsSummaryPort &summary, QWidget *parent = nullptr);

    LumoraTextField *field() const { return _field; }

private:
    LumoraTextField *_field;
};
