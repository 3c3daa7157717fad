/*
 * Draws the audio output select with its warning and error lines, the chat speech switch and the
 * volume slider from the speech port's current state. The controls write to the port, and its
 * change signal brings the new state back, normally through a full rebuild. While the volume
 * slider is held, only the slider and its percent text are updated. Separately, show and hide
 * events take and release the port's device watch.
 */
#include "features/settings/presentation/cards/tts_general_settings_panel.h"

#include "features/settings/application/settings_speech_port.h"
#include "features/settings/presentation/cards/tts_settings_formatters.h"
#include "features/settings/presentation/rows/settings_column.h"
#include "features/settings/presentation/rows/settings_field.h"
#include "features/settings/presentation/rows/settings_panel.h"
#include "features/settings/presentation/rows/settings_slider_row.h"
#include "features/settings/presentation/rows/settings_toggle_row.h"
#include "features/settings/presentation/rows/settings_width_box.h"
#include "features/settings/presentation/settings_number_format.h"
#include "features/settings/presentation/settings_view_context.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_text_theme.h"

TtsGeneralSettingsPanel::TtsGeneralSettingsPanel(const SettingsViewContext &context, SettingsSpeechPort &speech,
                                                 QWidget *parent)
    : SettingsCardHost(parent), _context(context), _speech(&speech)
{
    // Goes through speechChanged() rather than straight to rebuild(), which would replace the
    // slider under the user's pointer.
    connect(&speech, &SettingsSpeechPort::changed, this, &TtsGeneralSettingsPanel::speechChanged);
    rebuild();
}

void TtsGeneralSettingsPanel::speechChanged()
{
    // During a drag the slider must stay the same object, or the drag would end. Whatever else
    // changed meanwhile is drawn at the first change signal after the drag.
    if (_speech && _volume && _volume->slider()->isDragging()) {
        const double volume = _speech->ttsChatVolume();
        _volume->slider()->setValue(volume);
        _volume->valueText()->setText(settingsPercentText(volume));
        return;
    }
    rebuild();
}

void TtsGeneralSettingsPanel::showEvent(QShowEvent *event)
{
    // A widget can get more than one show event without a hide between them, so a watch already
    // held is kept and no second one is requested.
    SettingsCardHost::showEvent(event);
    // Reading the devices opens the system's audio: only while they are on screen.
    if (_speech && !_deviceWatch)
        _deviceWatch = _speech->watchTtsAudioOutputDevices();
}

void TtsGeneralSettingsPanel::hideEvent(QHideEvent *event)
{
    SettingsCardHost::hideEvent(event);
    // Gives up this panel's share of the watch; the next show event asks for a new one.
    _deviceWatch.reset();
}

QWidget *TtsGeneralSettingsPanel::build()
{
    const SettingsViewContext &context = _context;
    QPointer<SettingsSpeechPort> speech = _speech;
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };

    // The device block: the select, the missing-device warning, the error.
    const SettingsSpeechPort::Options options = speech->ttsAudioOutputOptions();
    // The select works with ids alone; their labels are looked up when they are drawn.
    QList<QString> ids;
    for (const auto &[id, label] : options)
        ids << id;
    // The callback keeps its own copies of the context and the options, since it outlives this
    // build() call. An id that is not among the options, such as that of a saved device now
    // missing, is shown as it is.
    _device = new LumoraSelect<QString>(context.theme, [context, options](const QString &id) {
        for (const auto &[optionId, label] : options)
            if (optionId == id)
                return ttsAudioOutputLabel(context, id, label);
        return id;
    });
    _device->setItems(ids);
    _device->setValue(speech->selectedTtsAudioOutputDeviceId());
    _device->setOnChanged([speech](const QString &id) {
        if (speech)
            QCoro::Task<void> detached = speech->setTtsAudioOutputDevice(id);
    });
    auto *device = new SettingsColumn;
    device->add(new SettingsField(context.theme, text("ui.audioOutput_2b89cc"), new SettingsWidthBox(_device, 480)));
    // Reset on each build, so that fallbackChip() returns null when there is no warning instead of
    // pointing at the previous build's chip.
    _fallback = nullptr;
    if (speech->ttsAudioOutputFallbackActive()) {
        // The name comes from the label stored with the selection, because a missing device need
        // not be in the options.
        _fallback = new LumoraChip(
            context.theme,
            context.text(QStringLiteral("ui.deviceUnavailableUsingWindowsDefault_edc46e"),
                         {{QStringLiteral("device"),
                           ttsAudioOutputLabel(context, speech->selectedTtsAudioOutputDeviceId(),
                                               speech->selectedTtsAudioOutputDeviceLabel())}}),
            LumoraChipTone::warning);
        device->add(_fallback, 8, Qt::AlignLeft);
    }
    // Reset for the same reason as the chip: without an error, errorLine() must return null.
    _error = nullptr;
    if (const std::optional<QString> error = speech->ttsAudioOutputError()) {
        _error = new LumoraText(
            context.theme, *error, [](const LumoraTextTheme &theme) { return theme.bodySmall; },
            LumoraTextColor::danger);
        _error->setWrap(true);
        device->add(_error, 8);
    }

    _enable = new SettingsToggleRow(context.theme, text("ui.enableTTS_31b24b"),
                                    text("ui.readEligibleLiveChatMessagesAloud_250401"), speech->ttsEnabled(),
                                    [speech](bool enabled) {
                                        // The port may be destroyed before the row is, so the
                                        // callback checks its guarded pointer. Dropping the task
                                        // handle does not stop the storing.
                                        if (speech)
                                            QCoro::Task<void> detached = speech->setTtsEnabled(enabled);
                                    });

    // Read once, so that the slider and its percent text start from the same value. The range is a
    // fraction, from 0.0 to 1.0.
    const double volume = speech->ttsChatVolume();
    _volume = new SettingsSliderRow(context.theme, text("ui.chatSpeechVolume_f90fd2"), settingsPercentText(volume),
                                    volume, 0.0, 1.0, [speech](qreal value) {
                                        // The change signal that follows can arrive while the
                                        // slider is still held, the case speechChanged() handles
                                        // apart.
                                        if (speech)
                                            QCoro::Task<void> detached = speech->setTtsChatVolume(value);
                                    });

    // The device block and the volume are limited to 480 wide and kept to the left; the switch row
    // between them has no such limit.
    auto *body = new SettingsColumn;
    body->add(new SettingsWidthBox(device, 480), 0, Qt::AlignLeft);
    body->add(_enable, 12);
    body->add(new SettingsWidthBox(_volume, 480), 12, Qt::AlignLeft);
    _panel = new SettingsPanel(context.theme, {.title = text("ui.textToSpeech_2b5e6e"),
                                               .description = text("ui.enableChatSpeechAndChooseWhereLumora_12e1ca"),
                                               .body = body,
                                               .emphasized = true});
    return _panel;
}

#include "moc_tts_general_settings_panel.cpp"
