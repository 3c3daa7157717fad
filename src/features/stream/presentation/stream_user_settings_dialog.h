#pragma once

#include "core/events/domain/platform_user.h"
#include "core/events/domain/unified_event.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class LumoraButton;
class LumoraDialogRoute;
class LumoraInput;
class LumoraSwitch;
template <std::equality_comparable T>
class LumoraSelect;
struct StreamViewContext;

// What the system does with one viewer: an alias, whether their messages
// are spoken, shown in overlay widgets and may request music, and which
// voice speaks them. Opened from a chat message it also offers the
// message's spoiler and hide actions, which run at once. Only OK stores the
// settings: the preferences first, then the voice override.
class StreamUserSettingsDialog final : public QWidget {
    Q_OBJECT

public:
    // Stands for "no override" in the voice list; never stored.
    static constexpr const char *globalVoiceChoice = "__lumora_global_voice__";

    static QCoro::Task<void> show(QWidget *anchor, const StreamViewContext &context, PlatformUser viewer,
                                  std::optional<UnifiedEvent> messageEvent);
    static void open(QWidget *anchor, const StreamViewContext &context, const PlatformUser &viewer,
                     const std::optional<UnifiedEvent> &messageEvent);

    StreamUserSettingsDialog(const StreamViewContext &context, PlatformUser viewer,
                             std::optional<UnifiedEvent> messageEvent, QWidget *parent = nullptr);

    // The viewer's avatar enlarged over the window (the smaller of 86 % of
    // its width and 80 % of its height) on a dark barrier; a click anywhere
    // closes it.
    static QWidget *openEnlargedAvatar(QWidget *anchor, const StreamViewContext &context, const PlatformUser &viewer);

    // The dialog's title: the shown name, with the platform's in parentheses
    // when they differ.
    QString title() const;
    void setRoute(LumoraDialogRoute *route);

    bool ttsEnabled() const { return _ttsEnabled; }
    bool widgetMessagesEnabled() const { return _widgetMessagesEnabled; }
    bool musicRequestsEnabled() const { return _musicRequestsEnabled; }
    bool aliasEnabled() const { return _aliasEnabled; }
    const std::optional<QString> &voiceOverride() const { return _voiceOverride; }
    QStringList voiceChoices() const;
    QString voiceLabel(const QString &choice) const;

    void setTtsEnabled(bool enabled);
    void setWidgetMessagesEnabled(bool enabled);
    void setMusicRequestsEnabled(bool enabled);
    void setAliasEnabled(bool enabled);
    void chooseVoice(const QString &choice);
    LumoraInput *aliasInput() const { return _alias; }
    LumoraButton *spoilerButton() const { return _spoilerButton; }
    LumoraButton *hideButton() const { return _hideButton; }

    // OK.
    QCoro::Task<void> submit();
    void cancel();

private:
    void refresh();
    void runModerationAction(bool spoilerButton);

    const StreamViewContext &_context;
    PlatformUser _viewer;
    std::optional<UnifiedEvent> _messageEvent;
    bool _ttsEnabled = true;
    bool _widgetMessagesEnabled = true;
    bool _musicRequestsEnabled = true;
    bool _aliasEnabled = false;
    std::optional<QString> _voiceOverride;
    LumoraSwitch *_ttsSwitch = nullptr;
    LumoraSwitch *_widgetSwitch = nullptr;
    LumoraSwitch *_musicSwitch = nullptr;
    LumoraSwitch *_aliasSwitch = nullptr;
    LumoraInput *_alias = nullptr;
    LumoraSelect<QString> *_voices = nullptr;
    LumoraButton *_spoilerButton = nullptr;
    LumoraButton *_hideButton = nullptr;
    QPointer<LumoraDialogRoute> _route;
};
