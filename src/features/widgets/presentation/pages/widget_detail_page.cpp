/*
 * Lays out one widget's detail page and switches it between two columns and one as its width
 * changes. The constructor builds the header, wraps the two hosts passed in by the caller in a
 * settings column and a preview column, and prepares a stacked layout with one page for each mode.
 * Each resize of the body calls arrange, which sizes the preview and, when the mode flips, moves
 * the same two columns to the other page. The columns have no place until the first arrange, so
 * the constructor ends with that call. Renames arrive later through setInstance.
 */
#include "features/widgets/presentation/pages/widget_detail_page.h"
#include "ui/design_system/accessibility/lumora_accessible.h"

#include "features/widgets/presentation/widget_catalog_icon.h"
#include "features/widgets/presentation/widget_studio_context.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_page_frame.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The name block: a tap renames.
class DetailNameBlock final : public QWidget {
public:
    explicit DetailNameBlock(std::function<void()> onTap) : _onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must land inside the block, so pressing, dragging away and letting go
        // cancels the rename. An empty callback makes the tap do nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
            _onTap();
    }

private:
    std::function<void()> _onTap;
};


} // namespace

// Reports the width of the area below the header, not that of the whole page, so the mode depends
// on the room the columns really get.
class WidgetDetailPage::Body final : public QWidget {
public:
    explicit Body(WidgetDetailPage &page) : _page(page) {}

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // This runs synchronously inside the resize, so whatever arrange does must leave the body
        // and its layout alive.
        _page.arrange(event->size().width());
    }

private:
    WidgetDetailPage &_page;
};

// Defined here, after Body, because the header only forward-declares that class and the conversion
// to QWidget needs its full definition.
QWidget *WidgetDetailPage::body() const { return _body; }

// Takes 0.39 of the body, rounded, then clamps it. A body of 1000 gives 390, and 1200 gives 468,
// held at 460. The lower bound matters only to direct callers: arrange asks for this width from
// 900 up, where the share is already 351.
int WidgetDetailPage::previewWidthFor(int bodyWidth)
{
    return std::clamp(static_cast<int>(std::lround(0.39 * bodyWidth)), 300, 460);
}

// Outer blanks and letter case are ignored, so a widget named " chat " under the catalog name
// "Chat" shows no chip, while "Chat 2" does.
bool WidgetDetailPage::showsCatalogChip(const QString &name, const QString &catalogName)
{
    return name.trimmed().compare(catalogName.trimmed(), Qt::CaseInsensitive) != 0;
}

// The context is kept by reference and used again by arrange on later resizes, so it must outlive
// the page. Without a definition the page still works: the catalog name becomes the unsupported
// text and no platform chip is added. The two hosts join the page's widget tree through the column
// layouts, which makes the page their owner.
WidgetDetailPage::WidgetDetailPage(const WidgetStudioContext &context, const WidgetInstance &instance,
                                   const std::optional<WidgetDefinition> &definition, Actions actions,
                                   QWidget *previewHost, QWidget *settingsHost, QWidget *parent)
    : QWidget(parent), _context(context),
      _catalogName(definition ? widgetCatalogName(*definition, context.translator)
                              : context.text("widgets.types.unsupported.name")),
      _previewHost(previewHost)
{
    setObjectName(QStringLiteral("widget-detail-page"));
    LumoraThemeScope &theme = context.theme;

    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    auto *back = new LumoraIconButton(theme, QStringLiteral("assets/svg/arrow.svg"), context.text("widgets.detail.back"));
    back->setObjectName(QStringLiteral("widget-detail-back"));
    back->setIconRotation(180); // the arrow points right
    // Each click handler holds its own copy of the callback, since `actions` is gone once the
    // constructor returns.
    connect(back, &LumoraIconButton::clicked, this, [onBack = actions.onBack] {
        if (onBack)
            onBack();
    });
    headerRow->addWidget(back);

    auto *nameBlock = new DetailNameBlock(actions.onRename);
    nameBlock->setObjectName(QStringLiteral("widget-detail-name"));
    nameBlock->setToolTip(context.text("ui.renameWidget_a170c0"));
    // A button named by the widget's name; its tooltip says it renames.
    lumoraDescribe(nameBlock, [this] {
        LumoraAccessibleFacts facts;
        // The label is created further down, so a call before that yields an empty name. Reading
        // the label at call time also means a rename through setInstance needs no second
        // description.
        facts.name = _name ? _name->text() : QString();
        facts.leaf = true;
        return facts;
    }, actions.onRename);
    auto *nameRow = new QHBoxLayout(nameBlock);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(8);
    _name = new LumoraText(theme, instance.name(), [](const LumoraTextTheme &t) { return t.headlineSmall; },
                           LumoraTextColor::primary);
    _name->setObjectName(QStringLiteral("name"));
    nameRow->addWidget(_name, 0);
    nameRow->addWidget(new LumoraSvgIcon(QStringLiteral("assets/svg/edit.svg"), 16, theme.palette().textMuted));
    _catalogChip = new LumoraChip(theme, _catalogName, LumoraChipTone::neutral);
    _catalogChip->setObjectName(QStringLiteral("catalog-chip"));
    _catalogChip->setVisible(showsCatalogChip(instance.name(), _catalogName));
    nameRow->addWidget(_catalogChip);
    if (definition && definition->catalog().platformLabel) {
        auto *platform = new LumoraChip(theme, *definition->catalog().platformLabel, LumoraChipTone::info);
        platform->setObjectName(QStringLiteral("platform-chip"));
        nameRow->addWidget(platform);
    }
    // The trailing stretch keeps the name, the icon and the chips together at the left, while the
    // whole remaining header width still belongs to the tappable block.
    nameRow->addStretch(1);
    headerRow->addWidget(nameBlock, 1);

    auto *copy = new LumoraButton(theme, context.text("widgets.actions.copyUrl"), LumoraButtonVariant::secondary,
                                  LumoraButtonSize::small);
    copy->setLeadingIcon(QStringLiteral("assets/svg/copy.svg"));
    copy->setObjectName(QStringLiteral("widget-detail-copy"));
    connect(copy, &LumoraButton::clicked, this, [onCopy = actions.onCopyUrl] {
        if (onCopy)
            onCopy();
    });
    headerRow->addWidget(copy);
    auto *more = new LumoraIconButton(theme, QStringLiteral("assets/svg/more.svg"), context.text("widgets.actions.more"));
    more->setObjectName(QStringLiteral("widget-detail-more"));
    connect(more, &LumoraIconButton::clicked, this, [onMore = actions.onMore] {
        if (onMore)
            onMore();
    });
    headerRow->addWidget(more);

    _settingsColumn = new QWidget;
    _settingsColumn->setObjectName(QStringLiteral("widget-detail-settings-column"));
    auto *settingsLayout = new QVBoxLayout(_settingsColumn);
    settingsLayout->setContentsMargins(0, 0, 0, 0);
    settingsLayout->setSpacing(16);
    settingsLayout->addWidget(settingsHost);
    auto *copyBottom = new LumoraButton(theme, context.text("widgets.actions.copyUrl"), LumoraButtonVariant::primary);
    copyBottom->setLeadingIcon(QStringLiteral("assets/svg/copy.svg"));
    copyBottom->setExpand(true);
    copyBottom->setObjectName(QStringLiteral("widget-detail-copy-bottom"));
    connect(copyBottom, &LumoraButton::clicked, this, [onCopy = actions.onCopyUrl] {
        if (onCopy)
            onCopy();
    });
    settingsLayout->addWidget(copyBottom);
    settingsLayout->addStretch(1);

    _previewColumn = new QWidget;
    auto *previewLayout = new QVBoxLayout(_previewColumn);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    // The centring shows in the single column, where the host can be narrower than the body: at a
    // width of 800 it is 560 wide with equal space on both sides.
    previewLayout->addWidget(_previewHost, 0, Qt::AlignHCenter | Qt::AlignTop);
    previewLayout->addStretch(1);

    _body = new Body(*this);
    _body->setObjectName(QStringLiteral("widget-detail-body"));
    _modes = new QStackedLayout(_body);
    auto *sideBySide = new QWidget;
    auto *row = new QHBoxLayout(sideBySide);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    // Both areas start with an empty placeholder; arrange puts the real columns in when it first
    // goes wide.
    _settingsScroll = newLumoraScrollArea(theme, new QWidget, true, nullptr);
    _previewScroll = newLumoraScrollArea(theme, new QWidget, true, nullptr);
    row->addWidget(_settingsScroll, 1);
    row->addWidget(_previewScroll, 0);
    // The order of adding matters: arrange selects the side-by-side page as index 0 and the single
    // column as index 1.
    _modes->addWidget(sideBySide);
    _singleColumn = new QWidget;
    _singleLayout = new QVBoxLayout(_singleColumn);
    _singleLayout->setContentsMargins(0, 0, 0, 0);
    _singleLayout->setSpacing(20);
    _singleScroll = newLumoraScrollArea(theme, _singleColumn, true, nullptr);
    _modes->addWidget(_singleScroll);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->addWidget(header);
    column->addWidget(_body, 1);
    auto *frame = new LumoraPageFrame(theme, content, false, 1280);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    // Gives the columns their first place before any resize arrives. A width of 1000 counts as
    // wide and sets the preview to 390; the body's real width corrects this later.
    arrange(1000);
}

void WidgetDetailPage::setInstance(const WidgetInstance &instance)
{
    _name->setText(instance.name());
    // The chip is decided again because the new name may now equal the catalog name, or no longer
    // do so.
    _catalogChip->setVisible(showsCatalogChip(instance.name(), _catalogName));
}

// Widths are set on every call, but the columns move only when the mode changes. Going from 1000
// to 1100 widens the preview from 390 to 429 and stops at the early return; going on to 800 sets
// the host to 560 and moves both columns into the single one.
void WidgetDetailPage::arrange(int width)
{
    const bool wide = width >= wideBodyWidth;
    const int previewWidth = wide ? previewWidthFor(width) : std::min(width, 560);
    // The lower bound of 0 keeps a negative body width from reaching Qt as a widget size.
    _previewHost->setFixedWidth(std::max(previewWidth, 0));
    // The side-by-side page keeps no width of its own while hidden, so the
    // body can shrink below it.
    if (wide) {
        _previewScroll->setFixedWidth(previewWidthFor(width));
    } else {
        // A fixed width sets both the minimum and the maximum, so both have to be released.
        _previewScroll->setMinimumWidth(0);
        _previewScroll->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // `_wide` starts out true, so without `_arranged` the first wide call would return here and
    // leave the columns unplaced.
    if (_arranged && wide == _wide)
        return;
    _arranged = true;
    _wide = wide;
    // The two columns move between the side-by-side areas and the single
    // column; nothing is deleted, as this runs inside a resize.
    if (wide) {
        // The single column's layout must let go of the columns before the scroll areas take them
        // over. On the first call they are not in it yet, and removing them does nothing.
        _singleLayout->removeWidget(_previewColumn);
        _singleLayout->removeWidget(_settingsColumn);
        setUpLumoraScrollArea(*_settingsScroll, _context.theme, _settingsColumn, true);
        setUpLumoraScrollArea(*_previewScroll, _context.theme, _previewColumn, true);
        _modes->setCurrentIndex(0);
    } else {
        // takeWidget hands the column back without deleting it. The results can be dropped because
        // the members still point to both columns, and the inserts below give them a new parent.
        _settingsScroll->takeWidget();
        _previewScroll->takeWidget();
        _singleLayout->insertWidget(0, _previewColumn);
        _singleLayout->insertWidget(1, _settingsColumn);
        _modes->setCurrentIndex(1);
    }
    // Qt hides a widget when its parent changes, so both columns are shown again after the move.
    _settingsColumn->show();
    _previewColumn->show();
}

#include "moc_widget_detail_page.cpp"
