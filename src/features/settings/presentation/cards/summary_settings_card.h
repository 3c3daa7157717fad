#pragma once

#include "features/settings/presentation/settings_card_host.h"
#include "ui/design_system/controls/lumora_select.h"

#include <QList>
#include <QPointer>

class LumoraButton;
class LumoraChip;
class LumoraProgressBar;
class LumoraSegmentedControl;
class LumoraSwitch;
class LumoraText;
class LumoraTextField;
class LumoraWorkspacePanel;
class SettingsSummaryPort;
class SettingsToggleRow;
class SummaryFactTile;
class SummaryLastResultPanel;
class SummaryPanelGrid;
class SummaryVoiceSelector;
struct SettingsViewContext;

// The AI assistant section: the chat summary's switch and live state, when
// summaries are made, who the assistant is and whom it speaks about, its
// language and tone, which viewers are left out, and where the result goes.
// The four texts hold unsaved edits until their save button is pressed (they
// start from the stored settings and survive rebuilds); everything else is
// read from the controller and written through it. The card is built anew on
// a settings change; the live state (the summary's snapshot and voice, which
// move once a frame while chat flows) is shown in place, so an open select,
// the focus and what a screen reader walks stay where they are.
class SummarySettingsCard final : public SettingsCardHost {
    Q_OBJECT

public:
    SummarySettingsCard(const SettingsViewContext &context, SettingsSummaryPort &summary, QWidget *parent = nullptr);

    static QList<int> thresholdOptions() { return {5, 10, 20, 30, 50, 75, 100}; }
    static QList<int> intervalOptions() { return {1, 2, 5, 10, 15, 30}; }

    LumoraWorkspacePanel *hero() const { return _hero; }
    LumoraSwitch *enabledSwitch() const { return _switch; }
    LumoraChip *statusChip() const { return _status; }
    // Trigger, waiting messages, output.
    const QList<SummaryFactTile *> &facts() const { return _facts; }
    LumoraSegmentedControl *triggerControl() const { return _trigger; }
    LumoraSelect<int> *scheduleSelect() const { return _schedule; }
    LumoraText *progressText() const { return _progressText; }
    // The generating chip, the error with its retry button, the speaking
    // line and the voice error: each while it is shown, else none.
    LumoraChip *generatingChip() const;
    LumoraProgressBar *progressBar() const { return _progress; }
    LumoraText *errorText() const;
    LumoraButton *retryButton() const;
    LumoraTextField *assistantNameField() const { return _assistantName; }
    LumoraTextField *streamerNameField() const { return _streamerName; }
    LumoraTextField *gameTitleField() const { return _gameTitle; }
    LumoraTextField *instructionField() const { return _instruction; }
    LumoraSelect<QString> *languageSelect() const { return _language; }
    LumoraButton *saveProfileButton() const { return _saveProfile; }
    LumoraSelect<QString> *personalitySelect() const { return _personality; }
    LumoraButton *saveDirectionButton() const { return _saveDirection; }
    SettingsToggleRow *spoilerRow() const { return _spoiler; }
    SettingsToggleRow *audienceRow() const { return _audience; }
    // Show in chat, speak.
    const QList<SettingsToggleRow *> &deliveryRows() const { return _delivery; }
    SummaryVoiceSelector *voiceSelector() const;
    LumoraText *speakingText() const;
    LumoraText *voiceErrorText() const;
    SummaryPanelGrid *grid() const { return _grid; }
    SummaryLastResultPanel *lastResult() const;

public Q_SLOTS:
    // Shows the summary's live state in the widgets built for it.
    void showLiveState();

protected:
    QWidget *build() override;

private:
    struct StatusLook;
    StatusLook statusLook() const;
    QString waitingText() const;
    QString progressLine() const;
    QWidget *buildHero();
    QWidget *buildAutomation();
    QWidget *buildIdentity();
    QWidget *buildStyle();
    QWidget *buildDelivery();
    QWidget *buildAudience();
    QWidget *panel(const QString &title, const QString &subtitle, QWidget *body, int gap);

    const SettingsViewContext &_context;
    QPointer<SettingsSummaryPort> _summary;
    QPointer<LumoraTextField> _assistantName;
    QPointer<LumoraTextField> _streamerName;
    QPointer<LumoraTextField> _gameTitle;
    QPointer<LumoraTextField> _instruction;
    QPointer<SummaryVoiceSelector> _voiceSelector;
    QPointer<SummaryLastResultPanel> _lastResult;
    LumoraWorkspacePanel *_hero = nullptr;
    LumoraSwitch *_switch = nullptr;
    LumoraChip *_status = nullptr;
    QList<SummaryFactTile *> _facts;
    LumoraSegmentedControl *_trigger = nullptr;
    LumoraSelect<int> *_schedule = nullptr;
    LumoraText *_progressText = nullptr;
    LumoraChip *_generating = nullptr;
    LumoraProgressBar *_progress = nullptr;
    QWidget *_failure = nullptr;
    LumoraText *_error = nullptr;
    LumoraButton *_retry = nullptr;
    LumoraSelect<QString> *_language = nullptr;
    LumoraButton *_saveProfile = nullptr;
    LumoraSelect<QString> *_personality = nullptr;
    LumoraButton *_saveDirection = nullptr;
    SettingsToggleRow *_spoiler = nullptr;
    SettingsToggleRow *_audience = nullptr;
    QList<SettingsToggleRow *> _delivery;
    QWidget *_speakingLine = nullptr;
    LumoraText *_speaking = nullptr;
    QWidget *_voiceErrorLine = nullptr;
    LumoraText *_voiceError = nullptr;
    SummaryPanelGrid *_grid = nullptr;
};
