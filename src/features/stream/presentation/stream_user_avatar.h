#pragma once

#include "ui/design_system/accessibility/lumora_accessible.h"

#include "core/events/domain/platform_user.h"

#include <QFont>
#include <QPointer>
#include <QPixmap>
#include <QStaticText>
#include <QWidget>

#include <functional>
#include <optional>

class LumoraImageLoader;
class LumoraNetworkImage;
class LumoraThemeScope;
struct StreamViewContext;

// The colours of an avatar: a viewer's platform colour (a faint disc of it
// under an initial in it), or neutral (the pressed-surface disc under a bold
// initial in the text colour, scaled to the avatar), as the music queue's
// requester chip shows its requester.
struct StreamAvatarTone {
    std::optional<StreamPlatform> platform;

    static StreamAvatarTone of(StreamPlatform platform) { return StreamAvatarTone{platform}; }
    static StreamAvatarTone neutral() { return StreamAvatarTone{}; }
};

// A viewer's round avatar: the picture over the tone's disc, with the name's
// initial while it loads, when it fails or when there is none. A tap runs
// the action, if one is given (the pointing hand shows only then). A
// picture named by the viewer to assistive technology; a button with an action.
class StreamUserAvatar final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT

public:
    // The live chat's diameter: the platform-coloured letter takes the share
    // of it the theme's label size does, and the same share of a larger disc.
    static constexpr qreal chatDiameter = 40;

    // The live chat's avatar: the user's picture through the controller's
    // media address resolver, in the user's platform colour.
    StreamUserAvatar(const StreamViewContext &context, const PlatformUser &user, const QString &displayName,
                     qreal size, std::function<void()> onTap = {}, QWidget *parent = nullptr);
    // An avatar of an address already resolved; without an image loader
    // only the initial shows.
    StreamUserAvatar(LumoraThemeScope &theme, LumoraImageLoader *images, const QString &resolvedUrl,
                     const QString &displayName, StreamAvatarTone tone, qreal size, std::function<void()> onTap = {},
                     QWidget *parent = nullptr);
    ~StreamUserAvatar() override;

    const QString &initial() const { return _initial; }
    // The picture, when the user has an avatar address.
    LumoraNetworkImage *picture() const;
    bool isTappable() const { return static_cast<bool>(_onTap); }
    void setTapAction(std::function<void()> onTap);
    // Takes another diameter, its picture clipped to the new circle (the
    // enlarged avatar grows from the small one it opened from).
    void setDiameter(qreal size);
    qreal diameter() const { return _size; }
    // Shows another user in a live chat avatar (a row that shows another
    // message), as the live chat constructor would.
    void showUser(const StreamViewContext &context, const PlatformUser &user, const QString &displayName);
    QSize sizeHint() const override;

    LumoraAccessibleFacts accessibleFacts() const override;
    void accessiblePress(int item) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setInitial(const QString &displayName);
    // The picture at a resolved address; none for an empty one.
    void showPicture(LumoraImageLoader *images, const QString &resolvedUrl);
    void paintInitial(QPainter &painter, const QRectF &box) const;
    QFont accentInitialFont(qreal size) const;
    QColor discColor() const;
    QColor initialColor() const;

    LumoraThemeScope &_theme;
    // The platform colour; none for the neutral tone.
    std::optional<QColor> _accent;
    QString _initial;
    QString _name;
    // Laid out once: the avatar repaints whenever the list scrolls.
    QFont _initialFont;
    QStaticText _initialText;
    qreal _size;
    // Set once the diameter changed: its discs are its own, since every
    // size of a growth in the shared cache would push the chat's out.
    bool _resized = false;
    std::function<void()> _onTap;
    QPointer<LumoraNetworkImage> _picture;
    // The circle, shared by every avatar of its size, pixel ratio and
    // colour (an anti-aliased circle costs more to draw than to copy), with
    // this avatar's initial drawn on it when it shows no picture. The
    // neutral disc follows the theme: a new colour takes another.
    QPixmap _face;
    QColor _faceColor;
    // The initial's colour on the face; invalid when it shows none.
    QColor _faceInk;
};
