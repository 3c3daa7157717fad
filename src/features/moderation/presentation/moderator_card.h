#pragma once

#include "features/moderation/domain/moderator_user.h"
#include "features/moderation/presentation/moderation_view_context.h"

#include <QWidget>

#include <functional>

class LumoraButton;
class LumoraChip;
class LumoraText;
class ModeratorAvatar;

// One moderator of the room: avatar, name, state chip, devices and
// permissions, and the invite, devices, edit and delete actions. While a
// change runs every action is off; invite also needs an enabled moderator.
class ModeratorCard final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> invite;
        std::function<void()> devices;
        std::function<void()> edit;
        std::function<void()> remove;
    };

    ModeratorCard(const ModerationViewContext &context, const ModeratorUser &moderator, bool isMutating,
                  Actions actions, QWidget *parent = nullptr);

    // "1 active device", "0 active devices", "Full access", "9 permissions".
    static QString deviceText(const ModerationViewContext &context, int deviceCount);
    static QString permissionText(const ModerationViewContext &context, const ModeratorUser &moderator);

    ModeratorAvatar *avatar() const { return _avatar; }
    LumoraChip *stateChip() const { return _chip; }
    LumoraText *detailText() const { return _detail; }
    LumoraButton *inviteButton() const { return _invite; }
    LumoraButton *devicesButton() const { return _devices; }
    LumoraButton *editButton() const { return _edit; }
    LumoraButton *deleteButton() const { return _delete; }

private:
    ModeratorAvatar *_avatar = nullptr;
    LumoraChip *_chip = nullptr;
    LumoraText *_detail = nullptr;
    LumoraButton *_invite = nullptr;
    LumoraButton *_devices = nullptr;
    LumoraButton *_edit = nullptr;
    LumoraButton *_delete = nullptr;
};

// Stands in for the list while the room has no moderators.
class ModeratorsEmptyState final : public QWidget {
    Q_OBJECT
public:
    ModeratorsEmptyState(const ModerationViewContext &context, bool isMutating, std::function<void()> add,
                         QWidget *parent = nullptr);
    LumoraButton *addButton() const { return _add; }

private:
    LumoraButton *_add = nullptr;
};
