#pragma once

#include "features/widgets/domain/chat_widget_settings.h"
#include "features/widgets/presentation/editors/widget_settings_editor_layout.h"

#include <QList>
#include <QWidget>

class LumoraCheckbox;
class LumoraText;
class LumoraThemeScope;
class Translator;
class WidgetSegmentedSetting;
class WidgetSettingRow;
class WidgetStepSliderSetting;

// A card of the chat editor: it shows the settings it was given, follows new
// ones in place and reports each edit as a copy of them with one change.
class ChatWidgetSettingsCard : public QWidget {
    Q_OBJECT

public:
    using OnChanged = std::function<void(const ChatWidgetSettings &)>;

    void showSettings(const ChatWidgetSettings &settings) { _binding.show(settings); }
    const ChatWidgetSettings &settings() const { return _binding.settings(); }

protected:
    using Flag = bool ChatWidgetSettings::Values::*;
    using FlagChange = std::optional<bool> ChatWidgetSettings::Changes::*;

    ChatWidgetSettingsCard(LumoraThemeScope &theme, const Translator &translator, ChatWidgetSettings settings,
                           OnChanged onChanged, QWidget *parent);

    QString text(const char *key) const;
    void change(const ChatWidgetSettings::Changes &changes) const;
    // A switch row for one flag, always enabled, or only while `enabledBy`
    // is on (dimmed, its switch not reacting, otherwise).
    WidgetSettingRow *_toggle(const char *captionKey, const char *descriptionKey, Flag flag, FlagChange flagChange,
                              Flag enabledBy = nullptr);
    // Puts `content` (a card or a panel) into this card's place.
    void setBody(QWidget *content);

    LumoraThemeScope &_theme;
    const Translator &_translator;
    WidgetSettingsBinding<ChatWidgetSettings> _binding;
};

// Which platforms feed the widget (at least one stays checked) and whether
// stream events are mixed into the chat.
class ChatWidgetContentSettingsCard final : public ChatWidgetSettingsCard {
    Q_OBJECT

public:
    ChatWidgetContentSettingsCard(LumoraThemeScope &theme, const Translator &translator, ChatWidgetSettings settings,
                                  OnChanged onChanged, QWidget *parent = nullptr);

    // In StreamPlatform order.
    const QList<LumoraCheckbox *> &platformBoxes() const { return _platforms; }
    WidgetSettingRow *eventsRow() const { return _events; }

private:
    QList<LumoraCheckbox *> _platforms;
    WidgetSettingRow *_events = nullptr;
};

// What each message shows: avatar, name, platform marker and badges.
class ChatWidgetElementsSettingsCard final : public ChatWidgetSettingsCard {
    Q_OBJECT

public:
    ChatWidgetElementsSettingsCard(LumoraThemeScope &theme, const Translator &translator, ChatWidgetSettings settings,
                                   OnChanged onChanged, QWidget *parent = nullptr);

    WidgetSegmentedSetting *markerStyle() const { return _marker; }
    // The eight badge rows, shown while badges are on.
    QWidget *badgeRows() const { return _badges; }

private:
    WidgetSegmentedSetting *_marker = nullptr;
    QWidget *_badges = nullptr;
};

// The message layout, with a line that explains the chosen one.
class ChatWidgetMessagesSettingsCard final : public ChatWidgetSettingsCard {
    Q_OBJECT

public:
    ChatWidgetMessagesSettingsCard(LumoraThemeScope &theme, const Translator &translator, ChatWidgetSettings settings,
                                   OnChanged onChanged, QWidget *parent = nullptr);

    WidgetSegmentedSetting *layoutChoice() const { return _layout; }
    LumoraText *explanation() const { return _explanation; }

private:
    WidgetSegmentedSetting *_layout = nullptr;
    LumoraText *_explanation = nullptr;
};

// Which stream events show between the messages; every row reacts only
// while stream events are on.
class ChatWidgetEventSettingsCard final : public ChatWidgetSettingsCard {
    Q_OBJECT

public:
    ChatWidgetEventSettingsCard(LumoraThemeScope &theme, const Translator &translator, ChatWidgetSettings settings,
                                OnChanged onChanged, QWidget *parent = nullptr);
};

// How messages flow: the pin countdown, the lifetime, the maximum count and
// the top fade.
class ChatWidgetFlowSettingsCard final : public ChatWidgetSettingsCard {
    Q_OBJECT

public:
    static constexpr int maxLifetimeSeconds = 300;
    static constexpr int lifetimeStepSeconds = 5;
    static constexpr int minVisibleMessages = 1;
    static constexpr int maxVisibleMessages = 50;
    static constexpr int maxTopFadePercent = 60;

    ChatWidgetFlowSettingsCard(LumoraThemeScope &theme, const Translator &translator, ChatWidgetSettings settings,
                               OnChanged onChanged, QWidget *parent = nullptr);

    WidgetStepSliderSetting *lifetime() const { return _lifetime; }
    WidgetStepSliderSetting *maximum() const { return _maximum; }
    WidgetStepSliderSetting *topFade() const { return _topFade; }

private:
    QString lifetimeLabel(int seconds) const;

    WidgetStepSliderSetting *_lifetime = nullptr;
    WidgetStepSliderSetting *_maximum = nullptr;
    WidgetStepSliderSetting *_topFade = nullptr;
};
