#pragma once

#include "features/stream/application/stream_workspace_facade.h"
#include "ui/design_system/accessibility/lumora_accessible.h"

#include <QWidget>

#include <functional>
#include <optional>

class LumoraText;
class StreamSummaryProgress;
struct StreamViewContext;

// One online moderator: a green dot and the name shortened to 16 code
// points, the full name as tooltip; a tap opens the moderation screen. A
// button named by the full name to assistive technology.
class StreamModeratorChip final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT

public:
    static constexpr int maxNameCodePoints = 16;
    static constexpr int maxWidth = 160;

    StreamModeratorChip(const StreamViewContext &context, const WorkspaceOnlineModerator &moderator,
                        std::function<void()> onTap, QWidget *parent = nullptr);

    const QString &shownName() const { return _shownName; }

    LumoraAccessibleFacts accessibleFacts() const override;
    void accessiblePress(int item) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    const StreamViewContext &_context;
    QString _shownName;
    std::function<void()> _onTap;
};

// The left part of the status footer: who moderates right now; a tap opens
// the moderation screen. A button named by what it shows ("Moderators, No
// one online"), the moderators' chips read inside it.
class StreamModeratorPresence final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT

public:
    StreamModeratorPresence(const StreamViewContext &context, std::function<void()> onOpenModeration,
                            QWidget *parent = nullptr);

    // Builds the chips again only when the list differs from the one shown.
    void setModerators(const QList<WorkspaceOnlineModerator> &moderators);
    QList<StreamModeratorChip *> chips() const;
    bool showsNoOneOnline() const;
    QColor shieldColor() const;

    LumoraAccessibleFacts accessibleFacts() const override;
    void accessiblePress(int item) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    const StreamViewContext &_context;
    std::function<void()> _onOpenModeration;
    class LumoraSvgIcon *_shield;
    LumoraText *_noOne;
    QWidget *_chips;
    std::optional<QList<WorkspaceOnlineModerator>> _shownModerators;
};

// The 48 px strip at the bottom of the workspace: moderator presence on the
// left, the AI summary strip on the right. With side elements laid out the
// summary strip is exactly as wide as they are and lines up under them;
// otherwise the two share the width. It follows the facade: every change
// of it is shown once per turn of the event loop, however many arrive in
// it (chat moves the facade many times a second).
class StreamStatusFooter final : public QWidget {
    Q_OBJECT

public:
    static constexpr int footerHeight = 48;

    StreamStatusFooter(const StreamViewContext &context, std::function<void()> onOpenModeration,
                       std::function<void()> onOpenSummarySettings, QWidget *parent = nullptr);

    // The side elements' total width (dividers included) and the gap before
    // them; both 0 when none are laid out.
    void setSideLayout(double sideWidth, double sideGap);
    // Shows the facade's moderators and summary state now.
    void sync();

    StreamModeratorPresence *presence() const { return _presence; }
    StreamSummaryProgress *summary() const { return _summary; }
    // Where the two parts sit in the footer.
    QRect presenceGeometry() const;
    QRect summaryGeometry() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();
    void scheduleSync();

    const StreamViewContext &_context;
    bool _syncPending = false;
    double _sideWidth = 0;
    double _sideGap = 0;
    QWidget *_presenceFrame;
    QWidget *_summaryFrame;
    StreamModeratorPresence *_presence;
    StreamSummaryProgress *_summary;
};
