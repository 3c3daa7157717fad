/*
 * Builds the developer panel: a card with a title row, a sideways scrolling row of tabs and a
 * scrolling body. The panel does not switch tabs itself: a tap only reports its index through
 * onSelectTab, and the owner answers with setSelectedIndex and setContent. Colours follow the
 * theme's changed signal, while the labels are fixed at construction, so another language needs a
 * new panel.
 */
#include "app/presentation/debug/dev_tools_panel.h"
#include "ui/design_system/accessibility/lumora_accessible.h"

#include "app/presentation/shell_context.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace {

constexpr int devToolsTabRadius = 8;
constexpr int devToolsTabPaddingX = 12;
constexpr int devToolsTabPaddingY = 6;

// The palette holds a copy of the border colour, so it is set again on each theme change. The line
// is the connection's context object, which ends the connection when the line is destroyed.
QFrame *devToolsDivider(LumoraThemeScope &theme, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    auto paint = [line, &theme] {
        QPalette colors = line->palette();
        colors.setColor(QPalette::Window, theme.palette().border);
        line->setPalette(colors);
    };
    paint();
    QObject::connect(&theme, &LumoraThemeScope::changed, line, paint);
    return line;
}

} // namespace

DevToolsTabButton::DevToolsTabButton(const ShellContext &context, const QString &label, std::function<void()> onTap,
                                     QWidget *parent)
    : QWidget(parent), _context(context), _label(label), _onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    // A tab named by its label, selected while its page shows.
    lumoraDescribe(this, [this] {
        LumoraAccessibleFacts facts;
        facts.role = QAccessible::PageTab;
        facts.name = _label;
        facts.selectable = true;
        facts.selected = _selected;
        return facts;
    }, [this] {
        if (_onTap)
            _onTap();
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A theme change can alter the font and with it the size hint, so a repaint alone would leave
    // the old width.
    connect(&context.theme, &LumoraThemeScope::changed, this, [this] {
        updateGeometry();
        update();
    });
}

void DevToolsTabButton::setSelected(bool selected)
{
    if (_selected == selected)
        return;
    _selected = selected;
    // The selected label is drawn at weight 800 instead of 600, which can change its width, so the
    // layout has to ask for the size again.
    updateGeometry();
    update();
    QAccessible::State changed;
    // Set on deselection too: it marks which state changed, not its new value.
    changed.selected = true;
    announceLumoraStateChange(this, changed);
}

QFont DevToolsTabButton::labelFont() const
{
    LumoraTextStyle style = _context.theme.textTheme().labelSmall;
    return _context.theme.font(style.withWeight(_selected ? 800 : 600));
}

QSize DevToolsTabButton::sizeHint() const
{
    // Measured with the font paintEvent uses. A label 40 wide and 14 high gives a tab of 64 by 26.
    const QFontMetrics metrics(labelFont());
    return QSize(metrics.horizontalAdvance(_label) + 2 * devToolsTabPaddingX,
                 metrics.height() + 2 * devToolsTabPaddingY);
}

void DevToolsTabButton::paintEvent(QPaintEvent *)
{
    const LumoraPalette &palette = _context.theme.palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = _selected ? palette.surfacePressed : palette.surfaceHover;
    // Scales the theme's own alpha instead of replacing it: 0.5 becomes 0.2.
    if (!_selected)
        fill.setAlphaF(fill.alphaF() * 0.4f);
    // The half-pixel inset centres the one-pixel outline on whole pixels, so the widget's edge
    // does not cut it.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), devToolsTabRadius, devToolsTabRadius);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(_selected ? palette.borderStrong : palette.border, 1));
    painter.drawPath(shape);
    painter.setFont(labelFont());
    painter.setPen(_selected ? _context.theme.theme().colorScheme().onSurface : palette.textMuted);
    painter.drawText(rect(), Qt::AlignCenter, _label);
}

void DevToolsTabButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Letting go outside the tab drops the tap.
    if (rect().contains(event->position().toPoint()) && _onTap)
        _onTap();
}

DevToolsPanel::DevToolsPanel(const ShellContext &context, QStringList tabLabels, std::function<void(int)> onSelectTab,
                             std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), _context(context)
{
    LumoraThemeScope &theme = context.theme;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _card = new LumoraCard(theme);
    // Without padding the dividers run to the card's edges; the content keeps its own margins.
    _card->setPadding(QMarginsF());
    _card->setClipBehavior(LumoraClipBehavior::antiAlias);
    outer->addWidget(_card);

    auto *inside = new QWidget;
    auto *column = new QVBoxLayout(inside);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 10, 12);
    header->setSpacing(10);
    auto *icon = new LumoraSvgIcon(QStringLiteral("assets/svg/developer.svg"), 20, theme.palette().textMuted, inside);
    // The icon is given a colour value, not the theme, so each change has to hand it the new one.
    connect(&theme, &LumoraThemeScope::changed, icon, [icon, &theme] { icon->setColor(theme.palette().textMuted); });
    header->addWidget(icon);
    auto *title = new LumoraText(
        theme, context.text("ui.developerTools_4fc1a4"), [](const LumoraTextTheme &t) { return t.titleMedium; },
        LumoraTextColor::primary, inside);
    header->addWidget(title, 1);
    _closeButton = new LumoraIconButton(theme, QStringLiteral("assets/svg/close.svg"), context.text("ui.close_bbfa77"),
                                        LumoraButtonVariant::ghost, LumoraButtonSize::small, inside);
    connect(_closeButton, &LumoraIconButton::clicked, this, [onClose] {
        if (onClose)
            onClose();
    });
    header->addWidget(_closeButton);
    column->addLayout(header);
    column->addWidget(devToolsDivider(theme, inside));

    auto *tabRow = new QWidget;
    auto *tabs = new QHBoxLayout(tabRow);
    tabs->setContentsMargins(16, 10, 16, 10);
    tabs->setSpacing(8);
    for (int i = 0; i < tabLabels.size(); ++i) {
        // The index is captured by value and follows the order of tabLabels. DebugOverlayHost
        // casts it to its Tab enum, so labels and enum must keep the same order.
        auto *button = new DevToolsTabButton(context, tabLabels[i], [onSelectTab, i] {
            if (onSelectTab)
                onSelectTab(i);
        });
        tabs->addWidget(button);
        _tabs.append(button);
    }
    // Takes up the spare width, which keeps the tabs at the left.
    tabs->addStretch(1);
    QScrollArea *tabScroll = newLumoraScrollArea(theme, tabRow, true, inside);
    tabScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Read only after the buttons are in the row, as the hint depends on them: tabs 26 high plus
    // margins of 10 above and below give 46.
    tabScroll->setFixedHeight(tabRow->sizeHint().height());
    column->addWidget(tabScroll);
    column->addWidget(devToolsDivider(theme, inside));

    // An empty widget stands in until the first setContent.
    _scroll = newLumoraScrollArea(theme, new QWidget, true, inside);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(_scroll, 1);
    _card->setContent(inside);
    // Marks the first tab only; its content still has to come through setContent.
    setSelectedIndex(0);
}

void DevToolsPanel::setSelectedIndex(int index)
{
    // An index outside the row leaves no tab selected.
    _selected = index;
    for (int i = 0; i < _tabs.size(); ++i)
        _tabs[i]->setSelected(i == index);
}

// Takes over the content by parenting it to a new padded frame; null leaves the body empty. The
// previous content goes with its old frame.
void DevToolsPanel::setContent(QWidget *content)
{
    auto *frame = new QWidget;
    auto *padding = new QVBoxLayout(frame);
    padding->setContentsMargins(16, 16, 16, 16);
    if (content)
        padding->addWidget(content);
    // Keeps content shorter than the body at the top.
    padding->addStretch(1);
    // Taken out first because setWidget deletes the widget it replaces at once. The old content
    // may still be handling the click that led here, such as one that closes the panel, so
    // deleteLater waits for the event loop.
    QWidget *old = _scroll->takeWidget();
    // setWidget switches the frame's background filling on, so it can only be switched off
    // afterwards.
    _scroll->setWidget(frame);
    // QScrollArea paints its widget's background; the card shows through.
    frame->setAutoFillBackground(false);
    _content = content;
    if (old)
        old->deleteLater();
}

#include "moc_dev_tools_panel.cpp"
