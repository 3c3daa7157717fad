/*
 * Assembles the chat widget's editor from five settings cards and the sections handed in by the
 * caller. Three of the cards are wrapped in expandable sections, the other two are placed
 * directly. Edits leave through the callback that the cards share. New settings come in through
 * updateInputs(), which hands them to the existing cards in place and returns false when it cannot
 * do so.
 */
#include "features/widgets/presentation/editors/widget_chat_settings_editor.h"

#include "features/widgets/presentation/editors/widget_chat_settings_cards.h"
#include "features/widgets/presentation/widget_studio_context.h"
#include "features/widgets/presentation/widgets/widget_advanced_settings_section.h"
#include "ui/localization/translator.h"

// Each card receives its own copy of the settings and of the callback. The cards are created in
// the initializer list because the body wraps them in sections and needs them to exist.
ChatWidgetSettingsEditor::ChatWidgetSettingsEditor(LumoraThemeScope &theme, const Translator &translator,
                                                   const ChatWidgetSettings &settings,
                                                   std::function<void(const ChatWidgetSettings &)> onChanged,
                                                   WidgetEditorSharedSections sections, QWidget *parent)
    : QWidget(parent), _translator(translator),
      _content(new ChatWidgetContentSettingsCard(theme, translator, settings, onChanged)),
      _elements(new ChatWidgetElementsSettingsCard(theme, translator, settings, onChanged)),
      _messages(new ChatWidgetMessagesSettingsCard(theme, translator, settings, onChanged)),
      _events(new ChatWidgetEventSettingsCard(theme, translator, settings, onChanged)),
      _flow(new ChatWidgetFlowSettingsCard(theme, translator, settings, onChanged))
{
    setObjectName(QStringLiteral("chat-settings-editor"));
    _elementsSection = new WidgetAdvancedSettingsSection(
        theme, translator, _elements,
        {.title = translator.text(QStringLiteral("widgets.editor.chatElements")),
         .description = translator.text(QStringLiteral("widgets.editor.chatElementsDescription")),
         .initiallyExpanded = true,
         .icon = QStringLiteral("assets/svg/layers.svg")});
    _elementsSection->setObjectName(QStringLiteral("chat-elements-section"));
    // The description starts empty because it depends on a setting; showEventsDescription() fills
    // it in.
    _eventsSection = new WidgetAdvancedSettingsSection(theme, translator, _events,
                                                       {.title = translator.text(QStringLiteral("ui.streamEvents_2c0444")),
                                                        .description = QString(),
                                                        .initiallyExpanded = false,
                                                        .icon = QStringLiteral("assets/svg/notification.svg")});
    _eventsSection->setObjectName(QStringLiteral("chat-events-section"));
    _flowSection = new WidgetAdvancedSettingsSection(
        theme, translator, _flow,
        {.title = translator.text(QStringLiteral("ui.messageFlow_739040")),
         .description = translator.text(QStringLiteral("ui.controlMessageLifetimeVisibleCountAndBehavior_1311cc")),
         .initiallyExpanded = false,
         .icon = QStringLiteral("assets/svg/drag.svg")});
    _flowSection->setObjectName(QStringLiteral("chat-flow-section"));
    // Must come after `_eventsSection` is created, as it writes to that section.
    showEventsDescription(settings.showEvents());

    placeWidgetEditorSections(this, {_content, sections.theme, sections.zoom, _elementsSection, _messages,
                                     _eventsSection, _flowSection, sections.appearance});
}

// The sections are checked first. If they differ, showSettings() is not called and the cards keep
// what they show.
bool ChatWidgetSettingsEditor::updateInputs(const WidgetSettingsEditorInputs &inputs)
{
    return keepsSections(inputs) && showSettings(inputs.settings);
}

bool ChatWidgetSettingsEditor::showSettings(const WidgetSettingsPtr &settings)
{
    const auto *chat = settingsAs<ChatWidgetSettings>(settings);
    // Settings of another type are refused before any card has been touched, so there is no
    // partial update.
    if (!chat)
        return false;
    // All five cards need the new settings, as each has its own binding: showEvents, for example,
    // is edited in the content card but enables the rows of the event card. The list names the
    // base type because the pointers have different types and none could be deduced.
    for (ChatWidgetSettingsCard *card : std::initializer_list<ChatWidgetSettingsCard *>{_content, _elements, _messages,
                                                                                        _events, _flow})
        card->showSettings(*chat);
    showEventsDescription(chat->showEvents());
    return true;
}

// With events on, the text is about choosing them; with events off, it points to the switch that
// turns them on, which lies in another card.
void ChatWidgetSettingsEditor::showEventsDescription(bool showEvents)
{
    _eventsSection->setDescription(_translator.text(showEvents ? QStringLiteral("ui.chooseWhichLiveActivityAppearsBetweenChat_636080")
                                                               : QStringLiteral("ui.turnOnShowStreamEventsInChat_ee9c25")));
}

// Returns null when the inputs hold settings of another type, so the caller has to check the
// result. No parent is passed to the new editor here.
QWidget *makeChatWidgetSettingsEditor(const WidgetStudioContext &context, const WidgetSettingsEditorInputs &inputs)
{
    const auto *settings = settingsAs<ChatWidgetSettings>(inputs.settings);
    if (!settings)
        return nullptr;
    return new ChatWidgetSettingsEditor(context.theme, context.translator, *settings,
                                        widgetSettingsReporter<ChatWidgetSettings>(inputs.onChange),
                                        {inputs.themeSection, inputs.zoomSection, inputs.advancedSection});
}

#include "moc_widget_chat_settings_editor.cpp"
