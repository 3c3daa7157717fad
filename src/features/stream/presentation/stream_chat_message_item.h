#pragma once

#include "core/events/domain/platform_user.h"
#include "core/events/domain/unified_event.h"
#include "core/live/domain/message_moderation_state.h"
#include "features/stream/presentation/stream_message_content.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class LumoraWorkspaceIconButton;
class LumoraSvgIcon;
class StreamUserAvatar;
struct StreamViewContext;

// The row of one chat message: platform logo, avatar, header and body, and
// the action bar (pin, spoiler, hide, important) that shows on hover, or on
// an important message in the timeline with the important button alone.
// Every value is read from the controller when the row is built or shows
// another message.
class StreamChatMessageItem final : public QWidget {
    Q_OBJECT

public:
    StreamChatMessageItem(const StreamViewContext &context, const UnifiedEvent &event, const PlatformUser &viewer,
                          bool inImportantPanel, QWidget *parent = nullptr);

    // Shows another message (or this one with changed values) as a new row
    // would, keeping the row's widgets; false, changing nothing, when the
    // message needs other widgets (a shared message, another header, a
    // spoiler placeholder).
    bool showMessage(const UnifiedEvent &event, const PlatformUser &viewer);

    const UnifiedEvent &event() const { return _event; }
    bool isHovered() const { return _hovered; }
    bool isImportant() const { return _important; }
    MessageModerationDisposition disposition() const { return _disposition; }
    StreamMessageContent *content() const { return _content; }
    StreamUserAvatar *avatar() const { return _avatar; }
    // The action bar's buttons in view, in order.
    QList<LumoraWorkspaceIconButton *> visibleActions() const;
    LumoraWorkspaceIconButton *pinButton() const { return _pin; }
    LumoraWorkspaceIconButton *spoilerButton() const { return _spoiler; }
    LumoraWorkspaceIconButton *hideButton() const { return _hide; }
    LumoraWorkspaceIconButton *importantButton() const { return _importantButton; }
    QColor fillColor() const;

    // The add-to-notes procedure of the row.
    QCoro::Task<void> addToNotes();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static PlatformUser avatarUser(const UnifiedEvent &event, const PlatformUser &viewer);
    StreamMessageContent::Inputs contentInputs(const UnifiedEvent &event, const PlatformUser &viewer,
                                               MessageModerationDisposition disposition);
    void openUserSettings();
    void dropActionBar();
    void setHovered(bool hovered);
    void syncActionBar();
    void ensureActionBar();
    void runModeration(bool restore, bool spoiler);

    const StreamViewContext &_context;
    UnifiedEvent _event;
    PlatformUser _viewer;
    bool _inImportantPanel;
    bool _hovered = false;
    bool _important = false;
    bool _shared = false;
    MessageModerationDisposition _disposition = MessageModerationDisposition::visible;
    LumoraSvgIcon *_logo = nullptr;
    StreamUserAvatar *_avatar = nullptr;
    StreamMessageContent *_content = nullptr;
    QWidget *_actionBar = nullptr;
    LumoraWorkspaceIconButton *_pin = nullptr;
    LumoraWorkspaceIconButton *_spoiler = nullptr;
    LumoraWorkspaceIconButton *_hide = nullptr;
    LumoraWorkspaceIconButton *_importantButton = nullptr;
};
