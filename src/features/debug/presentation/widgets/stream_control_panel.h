/*
 * Declares a widget that drives a playground controller it does not own. Its own state is the
 * selected platform, which the event actions use as their target. The owner calls refresh() to
 * bring the shown values up to date, and the accessors expose the built widgets and lines.
 */
#pragma once

#include "core/platform/domain/stream_platform.h"

#include <QList>
#include <QMap>
#include <QWidget>

#include <functional>

class DebugSelectableText;
class LumoraButton;
class LumoraInput;
class LumoraText;
class LumoraTextField;
class StreamPlatformCard;
class StreamPlaygroundController;
class StreamSessionCard;
struct StreamPlaygroundViewContext;

template <std::equality_comparable T>
class LumoraSelect;

// The playground's controls: the session, the four fake platforms, and the
// buttons that emit chat and events through the playground's core.
class StreamControlPanel final : public QWidget {
    Q_OBJECT

public:
    // Both references are kept, not copied, so context and controller must outlive the panel.
    StreamControlPanel(const StreamPlaygroundViewContext &context, StreamPlaygroundController &controller,
                       QWidget *parent = nullptr);

    void refresh();
    StreamPlatform selectedPlatform() const { return _platform; }
    void setSelectedPlatform(StreamPlatform platform);
    LumoraInput *chatInput() const;
    // The action buttons by their shown label.
    LumoraButton *button(const QString &label) const { return _buttons.value(label); }
    // Null when the platform has no card.
    StreamPlatformCard *platformCard(StreamPlatform platform) const { return _platformCards.value(platform); }
    StreamSessionCard *sessionCard() const { return _session; }
    QString blacklistLine() const;
    QString databaseLine() const;
    QString statusLine() const;

private:
    void sendChat();

    const StreamPlaygroundViewContext &_context;
    StreamPlaygroundController &_controller;
    // The choice at start; the constructor's closing refresh() puts it into the select.
    StreamPlatform _platform = StreamPlatform::twitch;
    StreamSessionCard *_session;
    QMap<StreamPlatform, StreamPlatformCard *> _platformCards;
    LumoraSelect<StreamPlatform> *_select;
    LumoraTextField *_chat;
    // Keys are labels in the translation used at construction; looking up another text gives null.
    QMap<QString, LumoraButton *> _buttons;
    LumoraText *_blacklist;
    DebugSelectableText *_database;
    QWidget *_statusBox;
    DebugSelectableText *_status;
};
