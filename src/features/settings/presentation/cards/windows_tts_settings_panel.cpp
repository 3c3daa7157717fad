/*
 * Shows the installed voices and their rate from the speech port's current state, and sends each
 * change back to the port as a detached task. A changed signal goes through speechChanged(), which
 * normally rebuilds the whole panel but only moves the rate slider while the user is dragging it.
 * build() reads the voices, the loading flag and the error once at its start, and these three
 * decide together what fills the voice field, whether a rescan can be started and where the error
 * appears. The callbacks hold the port through a QPointer, since they run after build() has
 * returned.
 */
#include "features/settings/presentation/cards/windows_tts_settings_panel.h"

#include "features/settings/application/settings_speech_port.h"
#include "features/settings/presentation/cards/tts_settings_formatters.h"
#include "features/settings/presentation/cards/tts_voice_settings_panel.h"
#include "features/settings/presentation/rows/settings_column.h"
#include "features/settings/presentation/rows/settings_field.h"
#include "features/settings/presentation/rows/settings_notice.h"
#include "features/settings/presentation/rows/settings_slider_row.h"
#include "features/settings/presentation/rows/settings_width_box.h"
#include "features/settings/presentation/settings_number_format.h"
#include "features/settings/presentation/settings_view_context.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_text_theme.h"

#include <QHBoxLayout>

WindowsTtsSettingsPanel::WindowsTtsSettingsPanel(const SettingsViewContext &context, SettingsSpeechPort &speech,
                                                 QWidget *parent)
    : SettingsCardHost(parent), _context(context), _speech(&speech)
{
    connect(&speech, &SettingsSpeechPort::changed, this, &WindowsTtsSettingsPanel::speechChanged);
    rebuild();
}

// A rebuild replaces the rate row, which would take the slider away from under the pointer in
// mid-drag. So during a drag only the slider and its number follow the port, and the rest of the
// panel stays as last built. _rate is a QPointer, so a row that has been deleted reads as null
// here and leads to a plain rebuild.
void WindowsTtsSettingsPanel::speechChanged()
{
    if (_speech && _rate && _rate->slider()->isDragging()) {
        const int rate = _speech->windowsTtsRate();
        _rate->slider()->setValue(rate);
        _rate->valueText()->setText(ttsWindowsRateText(rate));
        return;
    }
    rebuild();
}

QWidget *WindowsTtsSettingsPanel::build()
{
    const SettingsViewContext &context = _context;
    QPointer<SettingsSpeechPort> speech = _speech;
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };
    auto muted = [&context](const QString &shown) {
        auto *line = new LumoraText(
            context.theme, shown, [](const LumoraTextTheme &styles) { return styles.bodySmall; },
            LumoraTextColor::muted);
        line->setWrap(true);
        return line;
    };
    auto *content = new SettingsColumn;

    _language = newTtsSpeechLanguageSelect(context, *speech);
    content->add(new SettingsField(context.theme, text("ui.speechLanguage_2a88f8"), new SettingsWidthBox(_language, 480)));

    const SettingsSpeechPort::Options voices = speech->windowsTtsVoicesForLanguage();
    const bool loading = speech->windowsTtsVoicesLoading();
    const std::optional<QString> error = speech->windowsTtsError();
    // Only one of the branches below fills its own pointers. The others must read as null, or the
    // accessors would hand out widgets of the previous build.
    _voice = nullptr;
    _scanning = nullptr;
    _noVoices = nullptr;
    _settings = nullptr;
    QWidget *voiceArea = nullptr;
    // The scanning text is only for a scan with nothing to show yet. With 3 voices known, a rescan
    // keeps the select in place and shows its progress on the refresh button alone.
    if (loading && voices.isEmpty()) {
        _scanning = muted(text("ui.windowsTtsScanning"));
        voiceArea = _scanning;
    } else if (!voices.isEmpty()) {
        QList<QString> ids;
        for (const auto &[id, name] : voices)
            ids << id;
        // The voices are captured by value, since the select can ask for names after this build's
        // locals are gone.
        _voice = new LumoraSelect<QString>(context.theme, [voices](const QString &id) {
            for (const auto &[voiceId, name] : voices)
                if (voiceId == id)
                    return name;
            return id;
        });
        _voice->setItems(ids);
        const std::optional<QString> global = speech->globalTtsVoiceId();
        // The hosted panel reads this same global voice id, so it may name a voice that is not in
        // this list. The first voice is then shown, but it is not saved: the handler is attached
        // only afterwards and runs for later choices.
        _voice->setValue(global && ids.contains(*global) ? *global : ids.first());
        _voice->setOnChanged([speech](const QString &id) {
            if (speech)
                QCoro::Task<void> detached = speech->setWindowsTtsVoice(id);
        });
        voiceArea = new SettingsWidthBox(_voice, 480);
    } else {
        // Made before the notice because the notice takes it as its action.
        _settings = new LumoraButton(context.theme, text("ui.windowsTtsSettingsButton"), LumoraButtonVariant::secondary,
                                     LumoraButtonSize::small);
        connect(_settings, &LumoraButton::clicked, this, [speech] {
            if (speech)
                QCoro::Task<void> detached = speech->openWindowsSpeechSettings();
        });
        // With no voices the port's error, if there is one, replaces the general text, as it
        // explains the empty list better.
        _noVoices = new SettingsNotice(context.theme, {.title = text("ui.windowsTtsNoVoicesTitle"),
                                                       .text = error ? *error : text("ui.windowsTtsNoVoices"),
                                                       .icon = QStringLiteral("assets/svg/info.svg"),
                                                       .tone = LumoraChipTone::warning,
                                                       .action = _settings});
        voiceArea = _noVoices;
    }
    // The field has to be built first: the alignment step below finds it as the parent of
    // voiceArea, and does nothing if the parent is some other widget.
    content->add(new SettingsField(context.theme, text("ui.globalVoice_66fcea"), voiceArea), 12);
    // A notice or hint takes the whole width; the field aligns its control left.
    if (auto *field = qobject_cast<SettingsField *>(voiceArea->parentWidget()))
        field->layout()->setAlignment(voiceArea, {});

    const int rate = speech->windowsTtsRate();
    // The slider gives fractional positions from -5 to 5, while the port takes whole rates. A
    // position of 2.4 is sent as 2, and a half goes away from zero, so 2.5 becomes 3 and -2.5
    // becomes -3.
    _rate = new SettingsSliderRow(context.theme, text("ui.windowsTtsRate"), ttsWindowsRateText(rate), rate, -5.0, 5.0,
                                  [speech](qreal position) {
                                      // Whole steps: the controller saves only a rate that changed.
                                      if (speech)
                                          QCoro::Task<void> detached =
                                              speech->setWindowsTtsRate(settingsRoundHalfAwayFromZero(position));
                                  });
    content->add(new SettingsWidthBox(_rate, 480), 12, Qt::AlignLeft);

    _refresh = new LumoraButton(context.theme, loading ? text("ui.windowsTtsScanning") : text("ui.refreshVoices_a0a9b7"),
                                LumoraButtonVariant::secondary, LumoraButtonSize::small);
    _refresh->setLeadingIcon(QStringLiteral("assets/svg/refresh.svg"));
    // Off while a scan runs, so a second one cannot be started from here. The build after the
    // changed signal that ends the loading turns it on again.
    _refresh->setEnabled(!loading);
    connect(_refresh, &LumoraButton::clicked, this, [speech] {
        if (speech)
            QCoro::Task<void> detached = speech->refreshWindowsTtsVoices();
    });
    auto *refreshLine = new QWidget;
    auto *refreshRow = new QHBoxLayout(refreshLine);
    refreshRow->setContentsMargins(0, 0, 0, 0);
    refreshRow->setSpacing(8);
    refreshRow->addWidget(_refresh);
    LumoraText *previewHint = muted(text("ui.windowsTtsPreviewHint"));
    refreshRow->addWidget(previewHint, 1);
    content->add(refreshLine, 8);

    content->add(new SettingsNotice(context.theme, {.title = text("ui.windowsTtsThirdPartyTitle"),
                                                    .text = text("ui.windowsTtsThirdPartyWarning"),
                                                    .icon = QStringLiteral("assets/svg/info.svg")}),
                 12);

    // The error gets its own line only beside a list of voices. Without voices the notice above
    // already carries it, and during a first scan it is left out in favour of the scanning text.
    _error = nullptr;
    if (error && !voices.isEmpty()) {
        _error = new LumoraText(
            context.theme, *error, [](const LumoraTextTheme &styles) { return styles.bodySmall; },
            LumoraTextColor::danger);
        _error->setWrap(true);
        content->add(_error, 8);
    }
    return content;
}

#include "moc_windows_tts_settings_panel.cpp"
