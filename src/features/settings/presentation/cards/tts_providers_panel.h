#pragma once

#include "features/settings/presentation/settings_card_host.h"

#include <QList>
#include <QPointer>

#include <QCoroTask>

class GeminiTtsConnectionPanel;
class LumoraButton;
class LumoraText;
class SettingsPanel;
class SettingsSpeechPort;
class TtsProviderRow;
struct SettingsViewContext;

// The speech card's second panel: the installed voices and the hosted
// standard voices (built in), and Google Gemini once it is added, with its
// connection inside its row. It manages connections only; which provider
// speaks the chat is chosen in the chat voice panel.
class TtsProvidersPanel final : public SettingsCardHost {
    Q_OBJECT

public:
    TtsProvidersPanel(const SettingsViewContext &context, SettingsSpeechPort &speech, QWidget *parent = nullptr);

    SettingsPanel *panel() const { return _panel; }
    LumoraButton *addButton() const { return _add; }
    // Windows, hosted standard, then Gemini while it is added.
    const QList<TtsProviderRow *> &rows() const { return _rows; }
    LumoraText *notAddedHint() const { return _hint; }
    GeminiTtsConnectionPanel *connectionPanel() const { return _connection; }
    LumoraButton *removeButton() const { return _remove; }

    // Offers Gemini in a dialog; a yes adds it.
    QCoro::Task<void> chooseProvider();
    // Asks first; only a confirmation removes Gemini.
    QCoro::Task<void> removeGemini();

protected:
    QWidget *build() override;

private:
    const SettingsViewContext &_context;
    QPointer<SettingsSpeechPort> _speech;
    // Kept across rebuilds while the Gemini row is expanded, so an open key
    // form survives; collapsing the row drops it.
    QPointer<GeminiTtsConnectionPanel> _connection;
    SettingsPanel *_panel = nullptr;
    LumoraButton *_add = nullptr;
    LumoraButton *_remove = nullptr;
    LumoraText *_hint = nullptr;
    QList<TtsProviderRow *> _rows;
};
