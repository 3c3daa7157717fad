#pragma once

#include "core/common/lifetime_guard.h"
#include "features/music/domain/music_request_settings.h"
#include "features/music_screen/presentation/music_view_context.h"

#include <QList>
#include <QWidget>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class LumoraNumberField;
class LumoraSlider;
class LumoraText;
class LumoraTextField;
class MusicRequestCoordinator;
class MusicToggleSettingRow;
class ScheduledTimer;

// The settings every music service shares: chat song requests on or off,
// the shared volume, the three chat commands and the request rules.
// Switches and the volume act at once; the text and number fields are saved
// 550 ms after the last keystroke or at once when a field is submitted. The
// fields keep what the streamer typed (they are filled once). A failed save
// shows its text under the rules until the next one succeeds. Closing the
// panel writes a save that is still waiting, so no typed change is lost.
class MusicGeneralSettingsPanel final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds saveDelay{550};
    static constexpr int wideFieldsFrom = 620;

    MusicGeneralSettingsPanel(const MusicViewContext &context, MusicRequestCoordinator &coordinator,
                              QWidget *parent = nullptr);
    ~MusicGeneralSettingsPanel() override;

    LumoraTextField *requestCommandField() const { return _requestCommand; }
    LumoraTextField *revokeCommandField() const { return _revokeCommand; }
    LumoraTextField *skipCommandField() const { return _skipCommand; }
    LumoraNumberField *queueLimitField() const { return _queueLimit; }
    LumoraNumberField *perViewerField() const { return _perViewerLimit; }
    LumoraNumberField *maxMinutesField() const { return _maxMinutes; }
    LumoraSlider *volumeSlider() const { return _volume; }
    LumoraText *volumeLabel() const { return _volumeLabel; }
    MusicToggleSettingRow *enabledRow() const { return _enabledRow; }
    MusicToggleSettingRow *duplicatesRow() const { return _duplicatesRow; }
    const std::optional<QString> &saveError() const { return _saveError; }
    bool hasPendingSave() const { return _saveTimer != nullptr; }

    // Restarts the delayed save.
    void scheduleFieldSave();
    // Writes a save still waiting for its pause now, so whatever is built
    // next from the coordinator's settings reads what the streamer typed.
    void flushPendingSave();
    // Saves the six fields at once.
    QCoro::Task<void> saveFields();
    // Hands new settings to the coordinator and shows or clears the error.
    QCoro::Task<void> quick(MusicRequestSettings settings);
    // The six fields over `current`: commands normalized, numbers parsed and
    // bounded (a text that is not a number keeps the current value).
    MusicRequestSettings fieldSettings(const MusicRequestSettings &current) const;

private:
    void refresh();
    QWidget *fieldRow(const QList<QWidget *> &fields, int narrowWidth);

    MusicViewContext _context;
    MusicRequestCoordinator &_coordinator;
    LumoraTextField *_requestCommand;
    LumoraTextField *_revokeCommand;
    LumoraTextField *_skipCommand;
    LumoraNumberField *_queueLimit;
    LumoraNumberField *_perViewerLimit;
    LumoraNumberField *_maxMinutes;
    LumoraSlider *_volume;
    LumoraText *_volumeLabel;
    LumoraText *_errorLabel;
    MusicToggleSettingRow *_enabledRow;
    MusicToggleSettingRow *_duplicatesRow;
    std::unique_ptr<ScheduledTimer> _saveTimer;
    std::optional<QString> _saveError;
    LifetimeGuard _lifetime;
};
