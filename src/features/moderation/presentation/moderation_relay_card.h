#pragma once

#include "features/moderation/application/moderation_relay_runtime.h"
#include "features/moderation/presentation/moderation_view_context.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class LumoraButton;
class LumoraCard;
class LumoraChip;
class LumoraIconTile;
class LumoraText;

// The relay's state: an icon, the title with a status chip, the status text
// and a refresh action that reloads the room (the relay runs on by itself).
class ModerationRelayCard final : public QWidget {
    Q_OBJECT
public:
    ModerationRelayCard(const ModerationViewContext &context, ModerationRelayStatus status,
                        const std::optional<QString> &relayError, bool isLoading, std::function<void()> refresh,
                        QWidget *parent = nullptr);

    LumoraCard *card() const { return _card; }
    LumoraChip *statusChip() const { return _chip; }
    LumoraText *statusText() const { return _text; }
    LumoraIconTile *statusIcon() const { return _icon; }
    LumoraButton *refreshButton() const { return _refresh; }

private:
    LumoraCard *_card = nullptr;
    LumoraChip *_chip = nullptr;
    LumoraText *_text = nullptr;
    LumoraIconTile *_icon = nullptr;
    LumoraButton *_refresh = nullptr;
};

// Stands in for the moderators while no room could be loaded.
class ModerationLoadErrorCard final : public QWidget {
    Q_OBJECT
public:
    ModerationLoadErrorCard(const ModerationViewContext &context, bool isLoading, std::function<void()> retry,
                            const std::optional<QString> &error, QWidget *parent = nullptr);

    LumoraText *errorText() const { return _text; }
    LumoraButton *retryButton() const { return _retry; }

private:
    LumoraText *_text = nullptr;
    LumoraButton *_retry = nullptr;
};
