#pragma once

#include "features/widgets/domain/chat_widget_settings.h"
#include "features/widgets/presentation/editors/widget_settings_editor_layout.h"
#include "features/widgets/presentation/widgets/widget_detail_settings_host.h"

#include <QWidget>

class ChatWidgetContentSettingsCard;
class ChatWidgetElementsSettingsCard;
class ChatWidgetEventSettingsCard;
class ChatWidgetFlowSettingsCard;
class ChatWidgetMessagesSettingsCard;
class LumoraThemeScope;
class Translator;
class WidgetAdvancedSettingsSection;
struct WidgetStudioContext;

// The chat widget's editor: the content card, the theme and zoom sections,
// the message elements (open at first), the message layout, the stream
// events and the message flow (closed at first), then the appearance
// section. New settings are shown in place, so the open sections stay open.
class ChatWidgetSettingsEditor final : public QWidget, public WidgetSettingsEditorUpdates {
    Q_OBJECT

public:
    ChatWidgetSettingsEditor(LumoraThemeScope &theme, const Translator &translator, const ChatWidgetSettings &settings,
                             std::function<void(const ChatWidgetSettings &)> onChanged,
                             WidgetEditorSharedSections sections, QWidget *parent = nullptr);

    bool showSettings(const WidgetSettingsPtr &settings);

    bool updateInputs(const WidgetSettingsEditorInputs &inputs) override;

    ChatWidgetContentSettingsCard *contentCard() const { return _content; }
    ChatWidgetElementsSettingsCard *elementsCard() const { return _elements; }
    ChatWidgetMessagesSettingsCard *messagesCard() const { return _messages; }
    ChatWidgetEventSettingsCard *eventsCard() const { return _events; }
    ChatWidgetFlowSettingsCard *flowCard() const { return _flow; }
    WidgetAdvancedSettingsSection *elementsSection() const { return _elementsSection; }
    WidgetAdvancedSettingsSection *eventsSection() const { return _eventsSection; }
    WidgetAdvancedSettingsSection *flowSection() const { return _flowSection; }

private:
    void showEventsDescription(bool showEvents);

    const Translator &_translator;
    ChatWidgetContentSettingsCard *_content;
    ChatWidgetElementsSettingsCard *_elements;
    ChatWidgetMessagesSettingsCard *_messages;
    ChatWidgetEventSettingsCard *_events;
    ChatWidgetFlowSettingsCard *_flow;
    WidgetAdvancedSettingsSection *_elementsSection = nullptr;
    WidgetAdvancedSettingsSection *_eventsSection = nullptr;
    WidgetAdvancedSettingsSection *_flowSection = nullptr;
};

QWidget *makeChatWidgetSettingsEditor(const WidgetStudioContext &context, const WidgetSettingsEditorInputs &inputs);
