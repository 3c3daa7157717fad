/*
 * Edits the shared music settings along two paths that meet in quick(). A switch sends its one
 * change there at once, while the fields restart a timer that ends in saveFields(), as does
 * submitting a command. Both start from the coordinator's current settings and replace only their
 * own values, so one path does not undo the other. The volume bypasses them and goes straight to
 * the coordinator. Its changed signal leads to refresh(), which updates the switches, the volume
 * and the error line.
 */
#include "features/music_screen/presentation/music_general_settings_panel.h"

#include "core/common/clock.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music_screen/presentation/music_action_runner.h"
#include "features/music_screen/presentation/music_field_row.h"
#include "features/music_screen/presentation/music_setting_row.h"
#include "features/music_screen/presentation/music_settings_panel_body.h"
#include "features/settings/presentation/rows/settings_panel.h"
#include "features/settings/presentation/rows/settings_panel_group.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_number_field.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Falls back to the current value when the text is not a whole number, an empty one included, then
// bounds the result to 1..max. With current 10 and max 60, "abc" gives 10, "0" gives 1 and " 75 "
// gives 60. Parsing in 64 bits lets a number too large for int still be bounded; one too large
// even for that fails to parse and keeps the current value.
int generalSettingsNumber(const QString &text, int current, int max)
{
    bool ok = false;
    const qlonglong parsed = text.trimmed().toLongLong(&ok);
    const qlonglong value = ok ? parsed : current;
    return int(std::clamp<qlonglong>(value, 1, max));
}

} // namespace

MusicGeneralSettingsPanel::MusicGeneralSettingsPanel(const MusicViewContext &context,
                                                     MusicRequestCoordinator &coordinator, QWidget *parent)
    : QWidget(parent), _context(context), _coordinator(coordinator)
{
    LumoraThemeScope &theme = _context.theme;
    // Only fills the controls here; the callbacks below ask the coordinator again, since the
    // settings may have changed by then.
    const MusicRequestSettings &settings = _coordinator.settings();

    // Shared playback.
    _enabledRow = new MusicToggleSettingRow(
        theme, _context.tr(QStringLiteral("ui.enableChatSongRequests_a87a70")),
        _context.tr(QStringLiteral("ui.acceptTheSharedRequestRevokeAndSkip_ddef85")), settings.enabled(),
        [this](bool enabled) {
            // A QCoro task starts running when called and goes on after its task object is
            // dropped, so nothing needs to hold it; quick() reports the failure itself.
            QCoro::Task<void> saving = quick(_coordinator.settings().copyWith({.enabled = enabled}));
            Q_UNUSED(saving);
        });
    auto *volumeControl = new QWidget;
    auto *volumeRow = new QHBoxLayout(volumeControl);
    volumeRow->setContentsMargins(0, 0, 0, 0);
    volumeRow->setSpacing(8);
    _volume = new LumoraSlider(theme);
    _volume->setObjectName(QStringLiteral("musicVolumeSlider"));
    _volume->setRange(0, 1);
    // The slider's 198 px, the 8 px gap and the 44 px label add up to the 250 px of the whole
    // control.
    _volume->setFixedWidth(250 - 44 - 8);
    _volumeLabel = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.labelLarge; },
                                  LumoraTextColor::primary);
    _volumeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _volumeLabel->setFixedWidth(44);
    volumeRow->addWidget(_volume);
    volumeRow->addWidget(_volumeLabel);
    volumeControl->setFixedWidth(250);
    connect(_volume, &LumoraSlider::changed, this, [this](qreal value) {
        // Rounded to whole percents, so 0.376 is sent as 0.38 and the value agrees with the
        // percentage on the label.
        QCoro::Task<void> setting = _coordinator.setPlaybackVolume(std::round(value * 100) / 100);
        Q_UNUSED(setting);
    });
    auto *playbackBody = new QWidget;
    auto *playbackColumn = new QVBoxLayout(playbackBody);
    playbackColumn->setContentsMargins(0, 0, 0, 0);
    playbackColumn->setSpacing(0);
    playbackColumn->addWidget(_enabledRow);
    playbackColumn->addWidget(new MusicSettingRow(theme, _context.tr(QStringLiteral("ui.musicVolume_0d49fc")),
                                                  _context.tr(QStringLiteral("ui.oneVolumeForTheSharedLumoraMusic_117140")),
                                                  volumeControl, false));

    // Chat commands.
    const auto commandField = [&](const char *label, const char *placeholder, const QString &value) {
        auto *field = new LumoraTextField(theme, _context.tr(QString::fromLatin1(label)));
        field->input()->setPlaceholder(QString::fromLatin1(placeholder));
        // The text is set before the signals are connected, so filling a field does not schedule a
        // save.
        field->input()->setText(value);
        connect(field->input(), &LumoraInput::edited, this, [this] { scheduleFieldSave(); });
        connect(field->input(), &LumoraInput::submitted, this, [this] {
            QCoro::Task<void> saving = saveFields();
            Q_UNUSED(saving);
        });
        return field;
    };
    _requestCommand = commandField("ui.request_4aed03", "!play", settings.requestCommand());
    _revokeCommand = commandField("ui.revoke_0be720", "!revoke", settings.revokeCommand());
    _skipCommand = commandField("ui.skip_3da474", "!skip", settings.skipCommand());

    // Request rules.
    _duplicatesRow = new MusicToggleSettingRow(
        theme, _context.tr(QStringLiteral("ui.allowDuplicateRequests_f77aae")),
        _context.tr(QStringLiteral("ui.letTheSameProviderItemAppearMore_512e29")), settings.allowDuplicates(),
        [this](bool allow) {
            QCoro::Task<void> saving = quick(_coordinator.settings().copyWith({.allowDuplicates = allow}));
            Q_UNUSED(saving);
        });
    const auto numberField = [&](const char *label, const char *placeholder, int max, int value) {
        auto *field = new LumoraNumberField(theme, _context.tr(QString::fromLatin1(label)), 1, max, 150);
        field->setPlaceholder(QString::fromLatin1(placeholder));
        field->setText(QString::number(value));
        connect(field->input(), &LumoraInput::edited, this, [this] { scheduleFieldSave(); });
        // Edits in the inner input and changes reported by the field itself restart the same
        // delay, so an action that raises both still ends in one save.
        connect(field, &LumoraNumberField::changed, this, [this] { scheduleFieldSave(); });
        return field;
    };
    _queueLimit = numberField("ui.queueLimit_b3c81e", "25", MusicRequestSettings::maxQueueLimit, settings.queueLimit());
    _perViewerLimit =
        numberField("ui.perViewer_25c596", "2", MusicRequestSettings::maxPerViewerLimit, settings.perViewerLimit());
    _maxMinutes = numberField("ui.maxTrackMin_b56ea6", "10", MusicRequestSettings::maxTrackMinutesLimit,
                              settings.maxTrackMinutes());
    _errorLabel = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                                 LumoraTextColor::danger);
    _errorLabel->setObjectName(QStringLiteral("musicSettingsError"));
    _errorLabel->setWrap(true);
    auto *rulesBody = new QWidget;
    auto *rulesColumn = new QVBoxLayout(rulesBody);
    rulesColumn->setContentsMargins(0, 0, 0, 0);
    rulesColumn->setSpacing(12);
    rulesColumn->addWidget(_duplicatesRow);
    rulesColumn->addWidget(new MusicFieldRow({_queueLimit, _perViewerLimit, _maxMinutes}, wideFieldsFrom, 0));
    rulesColumn->addWidget(_errorLabel);

    auto *group = new SettingsPanelGroup(
        {new SettingsPanel(theme, {.title = _context.tr(QStringLiteral("ui.sharedPlayback_e12964")),
                                   .description = _context.tr(QStringLiteral("ui.musicControlsThatAffectEveryConnectedService_4ac573")),
                                   .body = playbackBody,
                                   .emphasized = true}),
         new SettingsPanel(theme, {.title = _context.tr(QStringLiteral("ui.chatCommands_8fa2e6")),
                                   .description = _context.tr(QStringLiteral("ui.commandsViewersCanUseInLiveChat_09f9e5")),
                                   .body = new MusicFieldRow({_requestCommand, _revokeCommand, _skipCommand},
                                                             wideFieldsFrom, 170)}),
         new SettingsPanel(theme, {.title = _context.tr(QStringLiteral("ui.requestRules_d6261b")),
                                   .description = _context.tr(QStringLiteral("ui.limitsSharedBySpotifyYouTubeVKMusic_203ead")),
                                   .body = rulesBody})},
        16);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new MusicSettingsPanelBody({group}));
    connect(&_coordinator, &MusicRequestCoordinator::changed, this, [this] { refresh(); });
    // The volume, its label and the visibility of the error line are set only in refresh(), so it
    // has to run once before the first change signal.
    refresh();
}

MusicGeneralSettingsPanel::~MusicGeneralSettingsPanel()
{
    // Ended first, so a save that is still waiting finds its token dead and leaves the panel
    // alone. The flush below can still read the fields, because child widgets are deleted later,
    // in QWidget's own destructor.
    _lifetime.dispose();
    // A save still waiting for its pause is written now rather than lost.
    flushPendingSave();
}

void MusicGeneralSettingsPanel::flushPendingSave()
{
    // The timer exists only while typed changes wait, so without one there is nothing to write and
    // a repeated call does nothing.
    if (!_saveTimer)
        return;
    _saveTimer.reset();
    // The coordinator takes the new settings before its first wait, so they
    // are in force when this returns; the write itself may finish later,
    // after the panel is gone.
    const MusicRequestSettings pending = fieldSettings(_coordinator.settings());
    // The coroutine takes its data as parameters, which are kept in its frame; captures would die
    // with the temporary lambda at the end of this statement, while the coroutine may still be
    // waiting. The coordinator is passed by reference and must outlive the write.
    QCoro::Task<void> flushing = [](MusicRequestCoordinator &coordinator,
                                    MusicRequestSettings settings) -> QCoro::Task<void> {
        try {
            co_await coordinator.updateSettings(std::move(settings));
        } catch (const std::exception &) {
            // Nothing shows a flushed save's failure; the coordinator keeps the
            // new settings in force.
        }
    }(_coordinator, pending);
    Q_UNUSED(flushing);
}

// Leaves the six fields alone: a change that arrives while someone is typing would otherwise
// replace text that is not saved yet.
void MusicGeneralSettingsPanel::refresh()
{
    const MusicRequestSettings &settings = _coordinator.settings();
    _enabledRow->toggle()->setValue(settings.enabled());
    _duplicatesRow->toggle()->setValue(settings.allowDuplicates());
    const double volume = _coordinator.playbackVolume();
    // During a drag the slider keeps the position under the pointer; the label goes on following
    // the coordinator.
    if (!_volume->isDragging())
        _volume->setValue(volume);
    // Rounds instead of truncating: 0.29 * 100 is slightly below 29 in floating point and would
    // read as 28%.
    _volumeLabel->setText(QString::number(std::lround(volume * 100)) + QLatin1Char('%'));
    _errorLabel->setText(_saveError.value_or(QString()));
    _errorLabel->setVisible(_saveError.has_value());
}

void MusicGeneralSettingsPanel::scheduleFieldSave()
{
    // Assigning replaces the timer that was waiting, so only the last edit counts: keystrokes at
    // 0, 200 and 400 ms lead to one save at 950 ms. The panel owns the timer, and the destructor
    // settles it before the panel goes.
    _saveTimer = _context.clock.singleShot(std::chrono::duration_cast<Clock::Duration>(saveDelay), [this] {
        QCoro::Task<void> saving = saveFields();
        Q_UNUSED(saving);
    });
}

MusicRequestSettings MusicGeneralSettingsPanel::fieldSettings(const MusicRequestSettings &current) const
{
    // Whatever is not named here, such as the two switches, is carried over from `current`. The
    // command defaults go to normalizeCommand along with the typed text.
    return current.copyWith({
        .requestCommand = MusicRequestSettings::normalizeCommand(
            _requestCommand->input()->text(), QString::fromLatin1(MusicRequestSettings::defaultRequestCommand)),
        .revokeCommand = MusicRequestSettings::normalizeCommand(
            _revokeCommand->input()->text(), QString::fromLatin1(MusicRequestSettings::defaultRevokeCommand)),
        .skipCommand = MusicRequestSettings::normalizeCommand(
            _skipCommand->input()->text(), QString::fromLatin1(MusicRequestSettings::defaultSkipCommand)),
        .queueLimit = generalSettingsNumber(_queueLimit->text(), current.queueLimit(),
                                            MusicRequestSettings::maxQueueLimit),
        .perViewerLimit = generalSettingsNumber(_perViewerLimit->text(), current.perViewerLimit(),
                                                MusicRequestSettings::maxPerViewerLimit),
        .maxTrackMinutes = generalSettingsNumber(_maxMinutes->text(), current.maxTrackMinutes(),
                                                 MusicRequestSettings::maxTrackMinutesLimit),
    });
}

QCoro::Task<void> MusicGeneralSettingsPanel::saveFields()
{
    // Dropped before the save starts, so a submit cancels the delayed save and closing the panel
    // during the write does not send the same text again.
    _saveTimer.reset();
    co_await quick(fieldSettings(_coordinator.settings()));
}

// Takes the settings by value: callers pass temporaries, and a reference could dangle once the
// coroutine waits.
QCoro::Task<void> MusicGeneralSettingsPanel::quick(MusicRequestSettings settings)
{
    // Taken before the wait, because afterwards the panel may be gone and only this local token
    // may be asked.
    const LifetimeToken alive = _lifetime.token();
    std::optional<QString> failure;
    try {
        co_await _coordinator.updateSettings(std::move(settings));
    } catch (const std::exception &error) {
        failure = MusicActionRunner::failureText(error);
    }
    if (!alive)
        co_return;
    // A failure replaces the shown text and a success removes it. A success with no error showing
    // needs no refresh here.
    if (failure) {
        _saveError = failure;
        refresh();
    } else if (_saveError) {
        _saveError.reset();
        refresh();
    }
}

#include "moc_music_general_settings_panel.cpp"
