/*
 * Stacks a header, a body and an optional footer in one column and works out how large the
 * resulting frame should be. The constructor moves the widgets handed over in the options into
 * these areas. sizeFor() then measures the same parts at a given width and decides how much of
 * their natural height is granted, and the body's size policy lets it absorb any shortfall. The
 * frame, the dividers and the icon tile read their colours from the theme while painting, so a
 * theme change only has to repaint them.
 */
#include "ui/design_system/controls/lumora_dialog_surface.h"

#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int headerPadding = 16;
constexpr int footerPadding = 12;

// The header's 40 x 40 icon tile: the colour at alpha 0.08, the icon in it.
class DialogIconTile final : public QWidget {
public:
    // The colour comes as a function because it is asked for at each paint; a stored QColor would
    // keep the old accent after a theme change.
    DialogIconTile(LumoraThemeScope &theme, QString icon, std::function<QColor()> color, QWidget *parent)
        : QWidget(parent), _theme(theme), _icon(std::move(icon)), _color(std::move(color))
    {
        setFixedSize(40, 40);
        connect(&_theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = _color();
        const qreal radius = _theme.components().controlRadius;
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(color, 0.08));
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        // The 20 px icon sits 10 px in from each side: 10 + 20 + 10 = 40, the tile's fixed size.
        paintLumoraIcon(painter, QRectF(10, 10, 20, 20), _icon, color);
    }

private:
    LumoraThemeScope &_theme;
    QString _icon;
    std::function<QColor()> _color;
};

} // namespace

LumoraDividerLine::LumoraDividerLine(LumoraThemeScope &theme, Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent), _theme(theme)
{
    // Only the thickness is fixed; the length is left to the layout the line is put in.
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
    connect(&_theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

void LumoraDividerLine::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), _theme.palette().border);
}

// The option widgets become children of the surface's areas and are deleted with them. sizeFor()
// goes on reading the content pointer from the stored options, so the content has to live as long
// as the surface is measured.
LumoraDialogSurface::LumoraDialogSurface(LumoraThemeScope &theme, LumoraDialogOptions options, QWidget *parent)
    : QWidget(parent), _theme(theme), _options(std::move(options))
{
    connect(&_theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    _header = new QWidget(this);
    auto *row = new QHBoxLayout(_header);
    row->setContentsMargins(headerPadding, headerPadding, headerPadding, headerPadding);
    row->setSpacing(0);
    // A leading element wins over the icon: the tile is built only when there is none and an icon
    // path is set.
    QWidget *lead = _options.leading;
    if (!lead && !_options.icon.isEmpty())
        lead = new DialogIconTile(_theme, _options.icon, [this] { return tileColor(); }, _header);
    if (lead) {
        lead->setParent(_header);
        row->addWidget(lead, 0, Qt::AlignTop);
        row->addSpacing(12);
    }
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *title = new LumoraText(
        _theme, _options.title, [](const LumoraTextTheme &t) { return t.titleLarge; }, LumoraTextColor::primary,
        _header);
    title->setWrap(true);
    title->setObjectName(QStringLiteral("title"));
    titles->addWidget(title);
    if (_options.subtitle) {
        titles->addSpacing(4);
        auto *subtitle = new LumoraText(
            _theme, *_options.subtitle, [](const LumoraTextTheme &t) { return t.bodySmall.withHeight(1.4); },
            LumoraTextColor::muted, _header);
        subtitle->setWrap(true);
        subtitle->setObjectName(QStringLiteral("subtitle"));
        titles->addWidget(subtitle);
    }
    // Stretch 1 gives the titles the width left over, so long texts wrap and the trailing element
    // and close button stay at the right edge.
    row->addLayout(titles, 1);
    if (_options.trailing) {
        _options.trailing->setParent(_header);
        row->addSpacing(12);
        row->addWidget(_options.trailing, 0, Qt::AlignTop);
    }
    if (_options.showCloseButton) {
        // The button stands 8 px from a trailing element, but 12 px from the titles when it
        // follows them directly.
        row->addSpacing(_options.trailing ? 8 : 12);
        auto *close = new LumoraIconButton(_theme, QStringLiteral("assets/svg/close.svg"), _theme.kitTexts().close(),
                                           LumoraButtonVariant::ghost, LumoraButtonSize::medium, _header);
        // With onClose set, closeRequested() is not emitted, so the route that listens to it does
        // not close by itself; closing is then up to the callback.
        connect(close, &LumoraIconButton::clicked, this, [this] {
            if (_options.onClose)
                _options.onClose();
            else
                emit closeRequested();
        });
        _closeButton = close;
        row->addWidget(close, 0, Qt::AlignTop);
    }
    // The header keeps the height its content needs, so spare or missing height falls to the body.
    _header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(_header);
    column->addWidget(new LumoraDividerLine(_theme, Qt::Horizontal, this));

    // Body.
    _body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(_body);
    const QMarginsF &pad = _options.contentPadding;
    bodyLayout->setContentsMargins(qRound(pad.left()), qRound(pad.top()), qRound(pad.right()), qRound(pad.bottom()));
    if (_options.content) {
        _options.content->setParent(_body);
        bodyLayout->addWidget(_options.content);
    }
    // Ignored drops the body's minimum height in the column to 0, which lets it become shorter
    // than its content when sizeFor() cuts the height. Fixed holds it at its content's height
    // instead.
    _body->setSizePolicy(QSizePolicy::Preferred,
                         _options.naturalContentHeight ? QSizePolicy::Fixed : QSizePolicy::Ignored);
    column->addWidget(_body, 1);

    // Footer.
    if (_options.actions) {
        // This divider exists only together with the footer, and sizeFor() counts its 1 px under
        // the same condition.
        column->addWidget(new LumoraDividerLine(_theme, Qt::Horizontal, this));
        _footer = new QWidget(this);
        auto *footerLayout = new QVBoxLayout(_footer);
        footerLayout->setContentsMargins(footerPadding, footerPadding, footerPadding, footerPadding);
        _options.actions->setParent(_footer);
        footerLayout->addWidget(_options.actions);
        _footer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        column->addWidget(_footer);
    }
}

QColor LumoraDialogSurface::tileColor() const
{
    return _options.accentColor.value_or(_theme.accent());
}

// Gives the height a widget needs at this width. A layout that depends on width is asked first and
// includes its own margins, so the header and footer padding is counted here. A widget without
// such dependence gets the largest of its hints and its minimum height. Null counts as 0, so a
// dialog without content still has its body padding.
int LumoraDialogSurface::heightOf(QWidget *widget, int width) const
{
    if (!widget)
        return 0;
    if (QLayout *layout = widget->layout(); layout && layout->hasHeightForWidth())
        return layout->totalHeightForWidth(width);
    if (widget->hasHeightForWidth())
        return widget->heightForWidth(width);
    return std::max({widget->sizeHint().height(), widget->minimumSizeHint().height(), widget->minimumHeight()});
}

int LumoraDialogSurface::bodyNaturalHeight(int width) const
{
    const QMarginsF &pad = _options.contentPadding;
    // The content is measured at the width left inside the padding: 440 with 16 on both sides
    // gives 408. Clamping at 0 keeps a very narrow window from yielding a negative width.
    const int inner = std::max(0, width - qRound(pad.left() + pad.right()));
    return heightOf(_options.content, inner) + qRound(pad.top() + pad.bottom());
}

QSize LumoraDialogSurface::sizeFor(const QSize &available) const
{
    const int width = std::min(static_cast<int>(std::floor(_options.maxWidth)), available.width());
    int limit = available.height();
    if (_options.maxHeight)
        limit = std::min(limit, static_cast<int>(std::floor(*_options.maxHeight)));
    // The parts that never shrink, with 1 px for each divider. Header 72 and footer 64 give 72 + 1
    // + 1 + 64 = 138; a body of 200 makes 338 in all, and under a limit of 300 the body is left
    // with 162. A divider or area added to the column must be added here too.
    const int chrome = heightOf(_header, width) + 1 + (_footer ? 1 + heightOf(_footer, width) : 0);
    const int natural = chrome + bodyNaturalHeight(width);
    // Tested before naturalContentHeight, so expandContent wins when both are set and the dialog
    // fills the limit even if its content is short.
    if (_options.expandContent)
        return QSize(width, limit);
    // The limit is not applied here: the full content height is returned even when it exceeds the
    // space given.
    if (_options.naturalContentHeight)
        return QSize(width, natural);
    return QSize(width, std::min(natural, limit));
}

QSize LumoraDialogSurface::sizeHint() const
{
    // The height is left practically unbounded, so maxHeight is the only cap that can apply to the
    // hint.
    return sizeFor(QSize(static_cast<int>(_options.maxWidth), QWIDGETSIZE_MAX));
}

void LumoraDialogSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const LumoraPalette &palette = _theme.palette();
    const qreal radius = _theme.components().dialogRadius;
    // A 1 px pen is centred on its path, so moving the path in by half a pixel puts the border
    // exactly on the outermost pixel row and keeps it from being clipped.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(palette.surface);
    painter.setPen(QPen(withAlpha(palette.border, _theme.components().emphasisOpacity), 1));
    painter.drawRoundedRect(frame, radius, radius);
}

#include "moc_lumora_dialog_surface.cpp"
