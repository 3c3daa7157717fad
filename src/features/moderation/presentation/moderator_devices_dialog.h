#pragma once

#include "features/moderation/domain/moderator_device.h"
#include "features/moderation/domain/moderator_user.h"
#include "features/moderation/presentation/moderation_view_context.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class LumoraButton;
class LumoraDialogRoute;
class LumoraText;
class ModerationManagementController;
class QVBoxLayout;

// The browsers a moderator enrolled, each with its details and, while
// active, a revoke action. Reads the controller's list at every redraw; a
// failed revoke shows its text here and goes no further.
class ModeratorDevicesDialog final : public QWidget {
    Q_OBJECT
public:
    // Loads the devices (a change of the controller), then, while `anchor`
    // is still shown, opens the dialog and completes when it closes. A
    // failed load fails the call and opens nothing.
    static QCoro::Task<void> loadAndShow(QWidget *anchor, const ModerationViewContext &context,
                                  ModerationManagementController &controller, ModeratorUser moderator);
    // Opens the dialog over the stored list at once; for tests and callers
    // that loaded already.
    static ModeratorDevicesDialog *open(QWidget *anchor, const ModerationViewContext &context,
                                        ModerationManagementController &controller, const ModeratorUser &moderator);

    ModeratorDevicesDialog(const ModerationViewContext &context, ModerationManagementController &controller,
                           ModeratorUser moderator, QWidget *parent = nullptr);

    void toggleDetails(const QString &deviceId);
    QCoro::Task<void> revoke(QString deviceId);

    const QSet<QString> &expanded() const { return _expanded; }
    bool isRevoking() const { return _revoking; }
    const std::optional<QString> &errorText() const { return _error; }
    // The revoke and details buttons of a device, none when not shown.
    LumoraButton *revokeButton(const QString &deviceId) const;
    LumoraButton *detailsButton(const QString &deviceId) const;
    void setRoute(LumoraDialogRoute *route);

    // "2025-03-05 09:07" in local time.
    static QString dateTimeLabel(UtcTime time);
    // The trimmed text, or "—" when absent or blank.
    static QString valueOrDash(const std::optional<QString> &text);

private:
    void redraw();
    QWidget *deviceRow(const ModeratorDevice &device);

    ModerationViewContext _context;
    ModerationManagementController &_controller;
    ModeratorUser _moderator;
    QSet<QString> _expanded;
    bool _revoking = false;
    std::optional<QString> _error;
    QVBoxLayout *_list = nullptr;
    QWidget *_listHost = nullptr;
    QPointer<LumoraDialogRoute> _route;
};
