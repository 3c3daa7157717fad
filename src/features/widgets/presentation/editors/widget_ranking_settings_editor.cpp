/*
 * Lets the user choose how many viewers a TikTok ranking lists. The base editor builds the title,
 * chip and count slider and places the host's sections; its two subclasses supply the texts and
 * the first count, and turn an edited count into a copy of their own settings. Updates run the
 * other way: updateInputs() leads to showSettings(), which asks the subclass for the count and
 * moves the slider. The factory at the end picks the subclass by the class of the settings.
 */
#include "features/widgets/presentation/editors/widget_ranking_settings_editor.h"

#include "features/widgets/presentation/widget_studio_context.h"
#include "features/widgets/presentation/widgets/widget_step_slider_setting.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_section_title.h"
#include "ui/localization/translator.h"

// The first count comes in as a plain int because visibleCountOf() is pure virtual and the
// subclass does not exist yet while this constructor runs. Both subclasses read the count from
// their settings before calling here.
RankingWidgetSettingsEditor::RankingWidgetSettingsEditor(LumoraThemeScope &theme, const Translator &translator,
                                                         const Texts &texts, int visibleCount,
                                                         std::function<void(int)> onVisibleCount,
                                                         WidgetEditorSharedSections sections, QWidget *parent)
    : QWidget(parent), _title(texts.title), _chip(new LumoraChip(theme, QStringLiteral("TikTok"), LumoraChipTone::info))
{
    setObjectName(QStringLiteral("ranking-settings-editor"));
    _visibleCount = new WidgetStepSliderSetting(theme, translator, texts.countCaption, QString::number(visibleCount),
                                                visibleCount, minVisibleCount, maxVisibleCount, 1,
                                                std::move(onVisibleCount));
    _visibleCount->setObjectName(QStringLiteral("visible-count"));
    // The chip made in the initialiser list is handed to the section title here; _chip stays as a
    // plain pointer for platformChip().
    auto *title = new LumoraSectionTitle(theme, texts.title, texts.subtitle, _chip);
    placeWidgetEditorSections(this, {widgetEditorContentCard(theme, {title, _visibleCount}), sections.theme,
                                     sections.zoom, sections.appearance});
}

// showSettings runs only once keepsSections has accepted the inputs; a false from either is
// returned to the caller.
bool RankingWidgetSettingsEditor::updateInputs(const WidgetSettingsEditorInputs &inputs)
{
    return keepsSections(inputs) && showSettings(inputs.settings);
}

bool RankingWidgetSettingsEditor::showSettings(const WidgetSettingsPtr &settings)
{
    // The subclass decides whether the settings are its own. A likers editor given donators
    // settings gets no count, so it returns false and the slider keeps its value.
    const std::optional<int> count = visibleCountOf(settings);
    if (!count)
        return false;
    _visibleCount->setValue(*count, QString::number(*count));
    return true;
}

// The braced texts fill Texts in declaration order: title, subtitle, then the slider's caption.
TopLikersWidgetSettingsEditor::TopLikersWidgetSettingsEditor(
    LumoraThemeScope &theme, const Translator &translator, const TopLikersWidgetSettings &settings,
    std::function<void(const TopLikersWidgetSettings &)> onChanged, WidgetEditorSharedSections sections,
    QWidget *parent)
    : RankingWidgetSettingsEditor(
          theme, translator,
          {translator.text(QStringLiteral("widgets.topLikersEditor.title")),
           translator.text(QStringLiteral("ui.chooseHowManyOfTheMostActive_b5d821")),
           translator.text(QStringLiteral("widgets.topLikersEditor.visibleCount"))},
          settings.visibleCount(),
          [settings, onChanged = std::move(onChanged)](int count) {
              // onChanged can be empty, since widgetSettingsReporter returns an empty function
              // when the host gave no onChange, and calling an empty std::function throws.
              if (onChanged)
                  onChanged(settings.copyWith(count));
          },
          sections, parent)
{
}

std::optional<int> TopLikersWidgetSettingsEditor::visibleCountOf(const WidgetSettingsPtr &settings) const
{
    const auto *likers = settingsAs<TopLikersWidgetSettings>(settings);
    // The explicit std::optional<int> gives the conditional a type that std::nullopt converts to;
    // a bare int beside it would not compile.
    return likers ? std::optional<int>(likers->visibleCount()) : std::nullopt;
}

// Unlike the likers editor, the title and the caption go through _translated with a second text as
// fallback, while the subtitle is looked up directly.
TopDonatorsWidgetSettingsEditor::TopDonatorsWidgetSettingsEditor(
    LumoraThemeScope &theme, const Translator &translator, const TopDonatorsWidgetSettings &settings,
    std::function<void(const TopDonatorsWidgetSettings &)> onChanged, WidgetEditorSharedSections sections,
    QWidget *parent)
    : RankingWidgetSettingsEditor(
          theme, translator,
          {_translated(translator, QStringLiteral("widgets.topDonatorsEditor.title"),
                       translator.text(QStringLiteral("ui.topDonators_5f1040"))),
           translator.text(QStringLiteral("ui.chooseHowManyOfTheLeadingTikTok_1343a7")),
           _translated(translator, QStringLiteral("widgets.topDonatorsEditor.visibleCount"),
                       translator.text(QStringLiteral("ui.displayedUsers_e208b5")))},
          settings.visibleCount(),
          [settings, onChanged = std::move(onChanged)](int count) {
              if (onChanged)
                  onChanged(settings.copyWith(count));
          },
          sections, parent)
{
}

QString TopDonatorsWidgetSettingsEditor::_translated(const Translator &translator, const QString &key,
                                                     const QString &fallback)
{
    // A result equal to the key is taken to mean that no text exists. If
    // "widgets.topDonatorsEditor.title" comes back unchanged, the fallback is returned. The caller
    // has already looked the fallback up, whether or not it is needed.
    const QString text = translator.text(key);
    return text == key ? fallback : text;
}

// Gives no count for settings of another class, which makes showSettings() in the base return
// false.
std::optional<int> TopDonatorsWidgetSettingsEditor::visibleCountOf(const WidgetSettingsPtr &settings) const
{
    const auto *donators = settingsAs<TopDonatorsWidgetSettings>(settings);
    return donators ? std::optional<int>(donators->visibleCount()) : std::nullopt;
}

// Tries the two ranking classes in turn and returns null when the settings are neither.
QWidget *makeRankingWidgetSettingsEditor(const WidgetStudioContext &context, const WidgetSettingsEditorInputs &inputs)
{
    // Holds plain pointers to the host's sections, shared by both branches below; a section the
    // host did not give stays null.
    const WidgetEditorSharedSections sections{inputs.themeSection, inputs.zoomSection, inputs.advancedSection};
    if (const auto *likers = settingsAs<TopLikersWidgetSettings>(inputs.settings))
        return new TopLikersWidgetSettingsEditor(context.theme, context.translator, *likers,
                                                 widgetSettingsReporter<TopLikersWidgetSettings>(inputs.onChange),
                                                 sections);
    if (const auto *donators = settingsAs<TopDonatorsWidgetSettings>(inputs.settings))
        return new TopDonatorsWidgetSettingsEditor(context.theme, context.translator, *donators,
                                                   widgetSettingsReporter<TopDonatorsWidgetSettings>(inputs.onChange),
                                                   sections);
    return nullptr;
}

#include "moc_widget_ranking_settings_editor.cpp"
