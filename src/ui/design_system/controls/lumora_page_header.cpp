/*
 * Places a page header's title, description and optional trailing widget by hand, without a
 * QLayout, and paints the icon itself. heightForWidth predicts the height for a width, and
 * placeChildren repeats the same arithmetic on the actual width, so a gap changed in one must
 * change in the other or the text is cut off. Both take the choice between side by side and
 * stacked from stacksAt. Placement runs on a resize and when a child asks for a new layout.
 */
#include "ui/design_system/controls/lumora_page_header.h"

#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace {
constexpr int stackGap = 12;
constexpr int rowGap = 16;
constexpr int iconTop = 2;
} // namespace

LumoraPageHeader::LumoraPageHeader(LumoraThemeScope &theme, const QString &title, const QString &description,
                                   const QString &icon, std::optional<QColor> accentColor, QWidget *trailing,
                                   QWidget *parent)
    : QWidget(parent), _theme(theme), _icon(icon), _accent(accentColor), _trailing(trailing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    _title = new LumoraText(
        theme, title, [](const LumoraTextTheme &t) { return t.titleLarge; }, LumoraTextColor::primary, this);
    _title->setWrap(true);
    _description = new LumoraText(
        theme, description, [](const LumoraTextTheme &t) { return t.bodySmall.withHeight(1.4); },
        LumoraTextColor::muted, this);
    _description->setWrap(true);
    if (_trailing)
        _trailing->setParent(this);
    connect(&_theme, &LumoraThemeScope::changed, this, [this] {
        updateGeometry();
        update();
    });
}

// The trailing element's size as a layout would give it: its hint held
// within its minimum and maximum (a fixed-size widget has no hint).
QSize LumoraPageHeader::trailingSize() const
{
    // A widget fixed at 40 x 20 with an invalid hint of -1 x -1 is raised to 40 x 20 by its
    // minimum. The maximum is applied last, so it wins.
    return _trailing->sizeHint().expandedTo(_trailing->minimumSize()).boundedTo(_trailing->maximumSize());
}

QColor LumoraPageHeader::iconColor() const
{
    return _accent.value_or(_theme.accent());
}

bool LumoraPageHeader::stacksAt(int width) const
{
    // The breakpoint itself still counts as side by side, and without a trailing element the
    // header doesn't stack at any width.
    return _trailing && width < _theme.pageTheme().headerStackBreakpoint;
}

int LumoraPageHeader::titleBlockHeight(int width) const
{
    // Held at 1 so that a header narrower than the icon column doesn't ask the texts for the
    // height of a zero or negative width.
    const int textWidth = std::max(1, width - textLeft());
    const int text = _title->heightForWidth(textWidth) + 4 + _description->heightForWidth(textWidth);
    // The icon ends at 2 + 20 = 22 px, which is the least height even if the texts are shorter.
    return std::max(text, iconTop + 20);
}

int LumoraPageHeader::heightForWidth(int width) const
{
    if (!_trailing)
        return titleBlockHeight(width);
    const QSize trailing = trailingSize();
    if (stacksAt(width))
        return titleBlockHeight(width) + stackGap + trailing.height();
    // With 720 px and a trailing element 200 px wide, the title block gets 720 - 16 - 200 = 504,
    // of which 476 are left for text after the icon column.
    const int blockWidth = std::max(1, width - rowGap - trailing.width());
    return std::max(titleBlockHeight(blockWidth), trailing.height());
}

QSize LumoraPageHeader::sizeHint() const
{
    // A nominal width, since a hint has to name one; the height is the one that belongs to it.
    const int width = 720;
    return QSize(width, heightForWidth(width));
}

QSize LumoraPageHeader::minimumSizeHint() const
{
    return QSize(textLeft() + 40, 0);
}

void LumoraPageHeader::resizeEvent(QResizeEvent *)
{
    placeChildren();
}

bool LumoraPageHeader::event(QEvent *event)
{
    // The trailing element asks for another size (a button's new label): it
    // is placed again at its new size and the page makes room for the
    // header's new height; otherwise it stays at the old size and its
    // content wraps out of sight.
    if (event->type() == QEvent::LayoutRequest) {
        placeChildren();
        updateGeometry();
    }
    // The base class must see each event, as it is what calls paintEvent and resizeEvent.
    return QWidget::event(event);
}

void LumoraPageHeader::placeChildren()
{
    const int width = this->width();
    // Recorded here, so isStacked() tells how the children were last placed, while stacksAt()
    // answers for any width.
    _stacked = stacksAt(width);
    int blockWidth = width;
    if (_trailing) {
        const QSize trailing = trailingSize();
        if (_stacked) {
            // Cut to the header's width if it is wider, but its height stays the one
            // heightForWidth counted.
            _trailing->setGeometry(0, titleBlockHeight(width) + stackGap, std::min(trailing.width(), width),
                                   trailing.height());
        } else {
            blockWidth = std::max(1, width - rowGap - trailing.width());
            _trailing->setGeometry(width - trailing.width(), 0, trailing.width(), trailing.height());
        }
    }
    const int textWidth = std::max(1, blockWidth - textLeft());
    const int titleHeight = _title->heightForWidth(textWidth);
    _title->setGeometry(textLeft(), 0, textWidth, titleHeight);
    _description->setGeometry(textLeft(), titleHeight + 4, textWidth, _description->heightForWidth(textWidth));
}

void LumoraPageHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintLumoraIcon(painter, QRectF(0, iconTop, 20, 20), _icon, iconColor());
}

#include "moc_lumora_page_header.cpp"
