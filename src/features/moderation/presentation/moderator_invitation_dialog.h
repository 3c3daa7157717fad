#pragma once

#include "features/moderation/domain/moderator_device.h"
#include "features/moderation/domain/moderator_user.h"
#include "features/moderation/presentation/moderation_view_context.h"

#include <QCoroTask>
#include <QUrl>
#include <QWidget>

class LumoraButton;
class LumoraDialogRoute;

// Hands the streamer a new invitation: the link and the manual code, each
// copyable. The invitation is shown here only, right after it was made.
class ModeratorInvitationDialog final : public QWidget {
    Q_OBJECT
public:
    // Opens the dialog and completes when it closes.
    static QCoro::Task<void> present(QWidget *anchor, const ModerationViewContext &context,
                                  ModeratorEnrollment enrollment, QUrl invitationUri, ModeratorUser moderator);
    static LumoraDialogRoute *open(QWidget *anchor, const ModerationViewContext &context,
                                   const ModeratorEnrollment &enrollment, const QUrl &invitationUri,
                                   const ModeratorUser &moderator);

    ModeratorInvitationDialog(const ModerationViewContext &context, const ModeratorEnrollment &enrollment,
                              const QUrl &invitationUri, QWidget *parent = nullptr);

    // The expiry as a local time of day, 24-hour form ("09:05").
    static QString expiryLabel(UtcTime expiresAt);
};
