/*
 * Builds a page as one column of optional navigation, header and body, then hands that column to a
 * page frame that fills the shell. The frame brings the padding, the width limit and any
 * scrolling.
 */
#include "ui/design_system/controls/lumora_page_shell.h"

#include "ui/design_system/controls/lumora_page_frame.h"
#include "ui/design_system/controls/lumora_page_header.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QVBoxLayout>

// A missing body is replaced by an empty widget, so body() isn't null and the layout code needs no
// special case.
LumoraPageShell::LumoraPageShell(LumoraThemeScope &theme, Options options, QWidget *parent)
    : QWidget(parent), _body(options.body ? options.body : new QWidget)
{
    const LumoraPageTheme &page = theme.pageTheme();
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (options.topNavigation) {
        layout->addWidget(options.topNavigation);
        layout->addSpacing(qRound(page.navigationGap));
    }
    _header = new LumoraPageHeader(theme, options.title, options.description, options.icon, options.accentColor,
                                   options.headerTrailing);
    layout->addWidget(_header);
    layout->addSpacing(qRound(page.headerGap));
    if (options.scrollable) {
        layout->addWidget(_body);
        // Spare height goes to this stretch below the body; without scrolling, the body itself
        // takes the stretch.
        layout->addStretch(1);
    } else {
        layout->addWidget(_body, 1);
    }
    _frame = new LumoraPageFrame(theme, column, options.scrollable, std::nullopt, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_frame);
}

#include "moc_lumora_page_shell.cpp"
