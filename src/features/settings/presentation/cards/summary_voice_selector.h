#pragma once

#include "features/settings/application/settings_summary_port.h"
#include "features/settings/presentation/settings_card_host.h"
#include "ui/design_system/controls/lumora_select.h"

#include <QPointer>

#include <optional>

class GeminiSummaryStyleEditor;
class LumoraText;
class LumoraTextField;
struct SettingsViewContext;

// The provider and the voice that speak the AI summary. Choosing Gemini
// without a stored key is only shown (with the way to connect it), nothing
// is stored; with a key, the Gemini speaking style of the summary follows.
// It is built anew only when what it shows changed (the summary's live state
// moves once a frame while chat flows; an open select stays open).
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

public Q_SLOTS:
    // Builds anew when what the selector shows differs from what it drew.
    void refresh();

protected:
    QWidget *build() override;

private:
    // Everything the selector's content is made from.
    struct Shown {
        QString provider;
        bool hasKey = false;
        QString catalogStatus;
        std::optional<QString> catalogError;
        QList<SettingsSummaryPort::VoiceOption> options;
        std::optional<QString> voiceId;
        bool operator==(const Shown &) const = default;
    };
    Shown shown() const;

    const SettingsViewContext &_context;
    QPointer<SettingsSummaryPort> _summary;
    bool _geminiWithoutKey = false;
    Shown _drawn;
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
