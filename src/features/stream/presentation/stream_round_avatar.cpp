/*
 * Paints a disc with the viewer's initial and, given a loader and an address, lays a child image
 * of the same size over it. The disc is painted in either case, so nothing has to switch between
 * initial and picture. Name and address are read only in the constructor.
 */
#include "features/stream/presentation/stream_round_avatar.h"

#include "app/design_system/images/lumora_network_image.h"
#include "app/design_system/theme/lumora_theme_scope.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

StreamRoundAvatar::StreamRoundAvatar(LumoraThemeScope &theme, LumoraImageLoader *images, const QString &url,
                                     const QString &name, int size, QWidget *parent)
    : QWidget(parent), _theme(theme), _initial(initialOf(name)), _size(size)
{
    setFixedSize(size, size);
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
    // An address of nothing but spaces counts as none.
    if (images && !url.trimmed().isEmpty()) {
        auto *image = new LumoraNetworkImage(*images, this);
        image->setFit(LumoraImageFit::cover);
        image->setRetryPolicy(std::chrono::seconds(15), 2);
        // The initial shows through while the picture loads or when it fails.
        image->setPlaceholder([](QPainter &, const QRectF &) {});
        image->setGeometry(0, 0, size, size);
        // The child is square; the mask cuts it to the circle so its corners do not cover what
        // lies behind the avatar.
        image->setMask(QRegion(0, 0, size, size, QRegion::Ellipse));
        image->setUrl(url.trimmed());
    }
}

QString StreamRoundAvatar::initialOf(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // A whole code point, never half a surrogate pair.
    const qsizetype length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    // Upper-casing can lengthen the text: "ß" becomes "SS".
    return trimmed.left(length).toUpper();
}

void StreamRoundAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const LumoraWorkspacePalette palette = LumoraWorkspacePalette::resolve(_theme.theme());
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.pressedSurface);
    painter.drawEllipse(QRectF(rect()));
    LumoraTextStyle style = _theme.textTheme().labelSmall.withWeight(700);
    // A size of 40 gives 16.8; a size of 16 would give 6.72 and is raised to 8.
    style.fontSize = std::max<qreal>(8, _size * 0.42);
    painter.setFont(_theme.font(style));
    painter.setPen(_theme.palette().textPrimary);
    painter.drawText(rect(), Qt::AlignCenter, _initial);
}

#include "moc_stream_round_avatar.cpp"
