/*
 * Wraps a caller's row content in a widget that runs the caller's callback on a left click or an
 * assistive press. The region itself checks no identity: a caller tests hasIdentity() and leaves
 * the callback empty for a row that must not react, and the cursor, the accessible role and both
 * press paths follow from that. The view context is kept by reference for the hover colour, so it
 * has to outlive the region.
 */
#include "features/stream/presentation/stream_user_profile_tap_region.h"

#include "ui/design_system/theme/lumora_theme_scope.h"
#include "features/stream/presentation/stream_platform_style.h"
#include "features/stream/presentation/stream_user_settings_dialog.h"
#include "features/stream/presentation/stream_view_context.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

bool StreamUserProfileTapRegion::hasIdentity(const PlatformUser &user)
{
    return !user.platformUserId().trimmed().isEmpty();
}

void StreamUserProfileTapRegion::open(QWidget *anchor, const StreamViewContext &context, const PlatformUser &user)
{
    // No message goes along, so the dialog opened from here has no moderation buttons.
    if (hasIdentity(user))
        StreamUserSettingsDialog::open(anchor, context, user, std::nullopt);
}

StreamUserProfileTapRegion::StreamUserProfileTapRegion(const StreamViewContext &context, QWidget *child,
                                                       std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), _context(context), _onTap(std::move(onTap))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    setCursor(_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

LumoraAccessibleFacts StreamUserProfileTapRegion::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = _onTap ? QAccessible::Button : QAccessible::StaticText;
    facts.name = lumoraShownText(*this);
    facts.leaf = true;
    return facts;
}

void StreamUserProfileTapRegion::accessiblePress(int item)
{
    // The region is a single leaf with no parts to press, so other item numbers are ignored.
    if (item < 0 && _onTap)
        _onTap();
}

void StreamUserProfileTapRegion::paintEvent(QPaintEvent *)
{
    if (!_hovered)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(streamWithAlpha(LumoraWorkspacePalette::resolve(_context.theme.theme()).pressedSurface, 0.55));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

void StreamUserProfileTapRegion::enterEvent(QEnterEvent *)
{
    _hovered = true;
    update();
}

void StreamUserProfileTapRegion::leaveEvent(QEvent *)
{
    _hovered = false;
    update();
}

void StreamUserProfileTapRegion::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap) {
        // The callback runs from a copy, which stays alive even if the call destroys this region.
        const auto onTap = _onTap;
        onTap();
    }
}

#include "moc_stream_user_profile_tap_region.cpp"
