#pragma once

#include "core/events/domain/platform_user.h"
#include "ui/design_system/accessibility/lumora_accessible.h"

#include <QWidget>

#include <functional>

struct StreamViewContext;

// A list row of a viewer (top lists, live viewers) that opens the viewer's
// settings on a tap: its padded content on a rounded surface that lights
// up under the pointer. A button named by what the row shows to assistive
// technology (a text without an identity to open).
class StreamUserProfileTapRegion final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT

public:
    // Whether the user can be opened: a platform user id that is not blank.
    static bool hasIdentity(const PlatformUser &user);
    // Opens the viewer settings for the user when it has an identity.
    static void open(QWidget *anchor, const StreamViewContext &context, const PlatformUser &user);

    StreamUserProfileTapRegion(const StreamViewContext &context, QWidget *child, std::function<void()> onTap,
                               QWidget *parent = nullptr);

    bool isHovered() const { return _hovered; }

    LumoraAccessibleFacts accessibleFacts() const override;
    void accessiblePress(int item) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    const StreamViewContext &_context;
    std::function<void()> _onTap;
    bool _hovered = false;
};
