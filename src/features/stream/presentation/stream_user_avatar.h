#pragma once

#include "core/events/domain/platform_user.h"

#include <QFont>
#include <QPointer>
#include <QPixmap>
#include <QStaticText>
#include <QWidget>

#include <functional>

class LumoraNetworkImage;
struct StreamViewContext;

// A viewer's round avatar: the picture through the controller's media
// address resolver over a fill of the platform colour, with the name's
// initial while it loads or when there is none. A tap runs the action, if
// one is given (the pointing hand shows only then).
class StreamUserAvatar final : public QWidget {
    Q_OBJECT

public:
    StreamUserAvatar(const StreamViewContext &context, const PlatformUser &user, const QString &displayName,
                     qreal size, std::function<void()> onTap = {}, QWidget *parent = nullptr);
    ~StreamUserAvatar() override;

    const QString &initial() const { return _initial; }
    // The picture, when the user has an avatar address.
    LumoraNetworkImage *picture() const;
    bool isTappable() const { return static_cast<bool>(_onTap); }
    void setTapAction(std::function<void()> onTap);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void paintInitial(QPainter &painter, const QRectF &box) const;

    const StreamViewContext &_context;
    QColor _color;
    QString _initial;
    // Laid out once: the avatar repaints whenever the list scrolls.
    QFont _initialFont;
    QStaticText _initialText;
    qreal _size;
    std::function<void()> _onTap;
    QPointer<LumoraNetworkImage> _picture;
    // The circle drawn once per device pixel ratio: an anti-aliased circle
    // costs more to draw than to copy.
    QPixmap _face;
};
