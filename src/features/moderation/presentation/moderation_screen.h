#pragma once

#include "features/moderation/application/moderation_relay_runtime.h"
#include "features/moderation/domain/moderator_user.h"
#include "features/moderation/presentation/moderation_view_context.h"
#include "features/moderation/presentation/moderator_editor_dialog.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

class LumoraButton;
class LumoraPageShell;
class LumoraSpinner;
class ModerationLoadErrorCard;
class ModerationManagementController;
class ModerationRelayCard;
class ModerationScreenSource;
class ModeratorCard;
class ModeratorsEmptyState;
class QVBoxLayout;

// The page of the home screen's moderation section: the relay's state and
// the streamer's moderators, where moderators are added, edited, invited and
// deleted and their devices managed. It owns no data: every change goes
// through the management controller; the dialogs collect input and show
// results. Opening it loads the room when none is held and no load runs.
class ModerationScreen final : public QWidget {
    Q_OBJECT
public:
    ModerationScreen(ModerationViewContext context, ModerationScreenSource &source, QWidget *parent = nullptr);
    ~ModerationScreen() override;

    // The flows behind the buttons; each completes when its dialogs closed.
    QCoro::Task<void> addModerator();
    QCoro::Task<void> editModerator(ModeratorUser moderator);
    QCoro::Task<void> deleteModerator(ModeratorUser moderator);
    QCoro::Task<void> showDevices(ModeratorUser moderator);
    QCoro::Task<void> invite(ModeratorUser moderator);

    LumoraPageShell *page() const { return _page; }
    LumoraButton *addButton() const { return _add; }
    ModerationRelayCard *relayCard() const { return _relayCard; }
    LumoraSpinner *spinner() const { return _spinner; }
    ModerationLoadErrorCard *loadErrorCard() const { return _loadError; }
    ModeratorsEmptyState *emptyState() const { return _empty; }
    const QList<ModeratorCard *> &moderatorCards() const { return _cards; }
    QWidget *countLabel() const { return _count; }

private:
    void redraw();
    void clearBody();
    bool isShownNow() const;
    QCoro::Task<void> runChange(QCoro::Task<void> action, std::optional<QString> successKey);
    QCoro::Task<void> createAndInvite(ModeratorEditorResult result);
    QCoro::Task<void> enrollAndShow(ModeratorUser moderator);
    QCoro::Task<void> updateOnly(QString id, ModeratorEditorResult result);
    QCoro::Task<bool> confirmDelete(const QString &name);
    QUrl invitationUri(const QString &token) const;

    ModerationViewContext _context;
    ModerationScreenSource &_source;
    ModerationManagementController &_controller;
    LumoraPageShell *_page = nullptr;
    LumoraButton *_add = nullptr;
    QVBoxLayout *_body = nullptr;
    QWidget *_bodyHost = nullptr;
    ModerationRelayCard *_relayCard = nullptr;
    LumoraSpinner *_spinner = nullptr;
    ModerationLoadErrorCard *_loadError = nullptr;
    ModeratorsEmptyState *_empty = nullptr;
    QWidget *_count = nullptr;
    QList<ModeratorCard *> _cards;
    ModerationRelayStatus _shownRelayStatus = ModerationRelayStatus::stopped;
    std::optional<QString> _shownRelayError;
};
