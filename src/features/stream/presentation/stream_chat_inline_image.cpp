/*
 * Sets up a fixed square box whose network image child does the loading and drawing, with one
 * painter serving as both placeholder and loading state.
 */
#include "features/stream/presentation/stream_chat_inline_image.h"

#include "ui/design_system/images/lumora_network_image.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "core/common/well_formed_unicode.h"
#include "features/stream/presentation/stream_view_context.h"

#include <QPainter>

StreamChatInlineImage::StreamChatInlineImage(const StreamViewContext &context, const QString &url, qreal size,
                                             const QString &label, QWidget *parent)
    : QWidget(parent), _size(size), _picture(new LumoraNetworkImage(context.images, this))
{
    // Rounded up so that a fractional size is not cut: 20.5 gives a box of 21.
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    setAccessibleName(ensureWellFormedUnicode(label));
    // Clicks and hover pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _picture->setGeometry(rect());
    _picture->setFit(LumoraImageFit::contain);
    _picture->setRetryPolicy(std::chrono::seconds(15), 2);
    LumoraThemeScope *theme = &context.theme;
    // The palette is resolved at each paint, so the tile follows a theme change; the scope is held
    // by pointer and must outlive the picture.
    const auto placeholder = [theme](QPainter &painter, const QRectF &box) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(LumoraWorkspacePalette::resolve(theme->theme()).pressedSurface);
        painter.drawRoundedRect(box, 4, 4);
    };
    _picture->setPlaceholder(placeholder);
    _picture->setLoadingPainter(placeholder);
    _picture->setUrl(url);
}

LumoraAccessibleFacts StreamChatInlineImage::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::Graphic;
    facts.leaf = true;
    return facts;
}

#include "moc_stream_chat_inline_image.cpp"
