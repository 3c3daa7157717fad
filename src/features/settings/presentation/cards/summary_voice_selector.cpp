/*
 * Lets the user pick who speaks the summary and with which voice, and edit the delivery style
 * while Gemini is shown with a key. Both port signals lead to a comparison of a fresh snapshot
 * with the one last drawn, and only a difference builds the widgets anew. Choices are written to
 * the port and come back through those signals. Choosing Gemini without a key is the exception: it
 * is remembered only here and never reaches the port.
 */
#include "features/settings/presentation/cards/summary_voice_selector.h"

#include "features/settings/application/settings_summary_port.h"
#include "features/settings/presentation/rows/settings_column.h"
#include "features/settings/presentation/rows/settings_field.h"
#include "features/settings/presentation/settings_view_context.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/theme/lumora_text_theme.h"
#include "ui/localization/core_message_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QString summaryVoiceProviderName(const QString &id)
{
    return id == QLatin1String("gemini") ? QStringLiteral("Google Gemini") : QStringLiteral("Lumora Standard");
}

} // namespace

SummaryVoiceSelector::SummaryVoiceSelector(const SettingsViewContext &context, SettingsSummaryPort &summary,
                                           QWidget *parent)
    : SettingsCardHost(parent), _context(context), _summary(&summary)
{
    connect(&summary, &SettingsSummaryPort::settingsChanged, this, &SummaryVoiceSelector::refresh);
    connect(&summary, &SettingsSummaryPort::runtimeChanged, this, &SummaryVoiceSelector::refresh);
    rebuild();
}

// Collects the port's values that decide which widgets build() makes. The delivery style is not
// among them, so typing it does not cause a rebuild. With the port gone the result is a default
// snapshot.
SummaryVoiceSelector::Shown SummaryVoiceSelector::shown() const
{
    Shown now;
    if (!_summary)
        return now;
    now.provider = shownProvider();
    now.hasKey = _summary->hasGeminiApiKey();
    now.catalogStatus = _summary->ttsVoiceCatalogStatus();
    now.catalogError = _summary->ttsVoiceCatalogError();
    now.options = _summary->summaryVoiceOptions();
    now.voiceId = _summary->summaryVoiceId();
    return now;
}

// The runtime signal may bring nothing new for this selector, so widgets are replaced only when
// the snapshot differs; an open select would otherwise be lost at each signal.
void SummaryVoiceSelector::refresh()
{
    if (shown() != _drawn)
        rebuild();
}

QString SummaryVoiceSelector::shownProvider() const
{
    // The local choice wins over the stored provider, which is still the old one at this point.
    if (_geminiWithoutKey)
        return QStringLiteral("gemini");
    return _summary ? _summary->summaryVoiceProviderId() : QStringLiteral("lumora-standard");
}

void SummaryVoiceSelector::chooseProvider(const QString &id)
{
    if (!_summary)
        return;
    // Nothing is written here: the rebuild shows the key hint in place of the voices, and the port
    // keeps its provider.
    if (id == QLatin1String("gemini") && !_summary->hasGeminiApiKey()) {
        _geminiWithoutKey = true;
        rebuild();
        return;
    }
    // Cleared before the rebuild, since shownProvider() would otherwise answer "gemini" whatever
    // the port stores.
    _geminiWithoutKey = false;
    rebuild();
    // Not awaited: a QCoro task starts at the call and runs on after its Task object is gone. The
    // new provider is drawn when a port signal reaches refresh().
    QCoro::Task<void> detached = _summary->setSummaryVoiceProvider(id);
}

QWidget *SummaryVoiceSelector::build()
{
    const SettingsViewContext &context = _context;
    QPointer<SettingsSummaryPort> summary = _summary;
    auto text = [&context](const char *key) { return context.text(QString::fromLatin1(key)); };
    auto line = [&context](const QString &shown, LumoraText::Color color) {
        auto *made = new LumoraText(
            context.theme, shown, [](const LumoraTextTheme &styles) { return styles.bodySmall; }, std::move(color));
        made->setWrap(true);
        return made;
    };
    const QPointer<SummaryVoiceSelector> self(this);
    // Taken once, before any widget is made: the choices below read this snapshot, so what is
    // drawn and what refresh() compares against agree.
    _drawn = this->shown();
    const QString shown = _drawn.provider;
    const bool hasKey = _drawn.hasKey;
    const bool gemini = shown == QLatin1String("gemini");
    auto *content = new SettingsColumn;

    QList<QString> providers{QStringLiteral("lumora-standard")};
    // Gemini is also listed when it is already shown without a key, for instance after the key was
    // removed; the select would otherwise hold a value missing from its items.
    if (hasKey || gemini)
        providers << QStringLiteral("gemini");
    _provider = new LumoraSelect<QString>(context.theme, summaryVoiceProviderName);
    _provider->setItems(providers);
    _provider->setValue(shown);
    _provider->setOnChanged([self](const QString &id) {
        if (self)
            self->chooseProvider(id);
    });
    auto *providerField = new SettingsField(context.theme, text("ui.voiceProvider_1f791e"), _provider);
    // An empty alignment lets the select fill its layout cell instead of keeping to its size hint.
    providerField->layout()->setAlignment(_provider, {});
    content->add(providerField);

    // The branches below set only what they show, so these are reset first; otherwise they would
    // still describe the previous build.
    _voice = nullptr;
    _message = nullptr;
    _spinner = false;
    QWidget *voiceArea = nullptr;
    const QString status = _drawn.catalogStatus;
    QList<SettingsSummaryPort::VoiceOption> options;
    // Keeps the shown provider's voices: an id starting with "gemini:" passes only while Gemini is
    // shown, any other id only while it is not.
    for (const SettingsSummaryPort::VoiceOption &option : _drawn.options)
        if (option.id.startsWith(QLatin1String("gemini:")) == gemini)
            options << option;
    // The order matters: a missing key hides even voices that are listed, and the catalog's
    // loading and error states count only for the standard provider, so they never cover Gemini's
    // voices.
    if (gemini && !hasKey) {
        _message = line(text("ui.addAndConnectGoogleGeminiInSettings_a214fa"), LumoraTextColor::muted);
        voiceArea = _message;
    } else if (!gemini && (status == QLatin1String("idle") || status == QLatin1String("loading"))) {
        _spinner = true;
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(new LumoraSpinner(context.theme, 16, 2));
        _message = line(text("ui.loadingStandardVoices_d20d4c"), LumoraTextColor::muted);
        layout->addWidget(_message, 1);
        voiceArea = row;
    } else if (!gemini && status == QLatin1String("error")) {
        // The catalog's own words say what failed, in the streamer's
        // language where the tables know them; without any, the general line.
        const std::optional<QString> &error = _drawn.catalogError;
        _message = line(error && !error->trimmed().isEmpty() ? coreMessageText(context.translator, *error)
                                                             : text("ui.standardVoicesLoadFailed"),
                        LumoraTextColor::danger);
        voiceArea = _message;
    } else if (!options.isEmpty()) {
        QList<QString> ids;
        for (const SettingsSummaryPort::VoiceOption &option : options)
            ids << option.id;
        // The options are captured by value because the select asks for labels after build() has
        // returned. An id that is not among them is shown as it is.
        _voice = new LumoraSelect<QString>(context.theme, [options](const QString &id) {
            for (const SettingsSummaryPort::VoiceOption &option : options)
                if (option.id == id)
                    return option.label;
            return id;
        });
        _voice->setItems(ids);
        const std::optional<QString> &stored = _drawn.voiceId;
        // A stored voice of the other provider is not in the list, so the select stays empty and
        // shows its placeholder instead.
        _voice->setValue(stored && ids.contains(*stored) ? stored : std::nullopt);
        _voice->setPlaceholder(text("ui.selectAVoice_6a695c"));
        _voice->setOnChanged([summary](const QString &id) {
            if (summary)
                QCoro::Task<void> detached = summary->setSummaryVoice(id);
        });
        voiceArea = _voice;
    } else {
        _message = line(gemini ? text("ui.noGeminiVoicesAvailable") : text("ui.noVoicesForLanguage"),
                        LumoraTextColor::muted);
        voiceArea = _message;
    }
    if (gemini && !hasKey)
        content->add(voiceArea, 12);
    else
        content->add(new SettingsField(context.theme, text("ui.voice_3091c8"), voiceArea), 12);
    // The cast succeeds only where the area was wrapped in a field above; the bare key hint is
    // left alone.
    if (auto *field = qobject_cast<SettingsField *>(voiceArea->parentWidget()))
        field->layout()->setAlignment(voiceArea, {});

    if (gemini && hasKey) {
        // An editor that still exists is moved into the new column rather than replaced, so its
        // field is not filled from the port again.
        if (!_style)
            _style = new GeminiSummaryStyleEditor(context, *summary);
        content->add(_style, 16);
        content->add(line(text("ui.deliveryStyleOnlyAffectsAISummary_dcd956"), LumoraTextColor::muted), 8);
    } else if (_style) {
        // deleteLater() waits for the event loop, so the editor is hidden at once; clearing the
        // pointer makes a later Gemini build create a new one.
        _style->hide();
        _style->deleteLater();
        _style = nullptr;
    }
    return content;
}

GeminiSummaryStyleEditor::GeminiSummaryStyleEditor(const SettingsViewContext &context, SettingsSummaryPort &summary,
                                                   QWidget *parent)
    : QWidget(parent),
      _field(new LumoraTextField(context.theme, context.text(QStringLiteral("ui.summaryVoiceDelivery_8eadcb")), 3))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_field);
    _field->input()->setMaxLength(400);
    _field->input()->setPlaceholder(context.text(QStringLiteral("ui.eGCasualWittyAndMischievousConversational_150ed7")));
    // Filled before the connection below exists, so loading the stored style cannot write it back
    // to the port.
    _field->input()->setText(summary.geminiSummaryStyle());
    QPointer<SettingsSummaryPort> port(&summary);
    // Each edit goes straight to the port, with no save step. The guarded pointer drops edits made
    // after the port is gone, and the connection ends with this editor.
    connect(_field->input(), &LumoraInput::edited, this, [port](const QString &style) {
        if (port)
            port->setGeminiSummaryStyle(style);
    });
}

#include "moc_summary_voice_selector.cpp"
