/*
 * Wraps one child in nested box layouts that supply the page padding and cap the child's width,
 * with or without a scroll area around them. The constructor builds the nesting once, and
 * applyMetrics fills in the theme's numbers then and on each theme change.
 */
#include "ui/design_system/controls/lumora_page_frame.h"

#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

LumoraPageFrame::LumoraPageFrame(LumoraThemeScope &theme, QWidget *child, bool scrollable, std::optional<qreal> width,
                                 QWidget *parent)
    : QWidget(parent), _theme(theme), _child(child), _width(width)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _padded = new QWidget;
    auto *row = new QHBoxLayout(_padded);
    row->setSpacing(0);
    row->addWidget(child, 1);
    // Takes the width the capped child can't use: in a 1000 px row with a cap of 800, the
    // remaining 200 stay on the right.
    row->addStretch(0);
    if (scrollable) {
        _scroll = newLumoraScrollArea(_theme, _padded, true, this);
        outer->addWidget(_scroll);
    } else {
        _padded->setParent(this);
        outer->addWidget(_padded);
    }
    // Must follow the branch above, because the child's vertical policy depends on whether _scroll
    // is set.
    applyMetrics();
    connect(&_theme, &LumoraThemeScope::changed, this, &LumoraPageFrame::applyMetrics);
}

void LumoraPageFrame::applyMetrics()
{
    const LumoraPageTheme &page = _theme.pageTheme();
    const QMarginsF &p = page.pagePadding;
    _padded->layout()->setContentsMargins(qRound(p.left()), qRound(p.top()), qRound(p.right()), qRound(p.bottom()));
    // A width given to the constructor wins over the theme's and survives theme changes.
    _child->setMaximumWidth(qRound(_width.value_or(page.maxContentWidth)));
    _child->setSizePolicy(QSizePolicy::Expanding, _scroll ? QSizePolicy::Preferred : QSizePolicy::Expanding);
}

#include "moc_lumora_page_frame.cpp"
