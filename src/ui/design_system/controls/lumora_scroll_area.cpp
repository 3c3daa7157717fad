#include "ui/design_system/controls/lumora_scroll_area.h"

#include "ui/design_system/controls/lumora_scroll_bar_style.h"

#include <QScrollArea>

QScrollArea *newLumoraScrollArea(LumoraThemeScope &theme, QWidget *content, bool resizable, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    setUpLumoraScrollArea(*scroll, theme, content, resizable);
    return scroll;
}

void setUpLumoraScrollArea(QScrollArea &scroll, LumoraThemeScope &theme, QWidget *content, bool resizable)
{
    scroll.setFrameShape(QFrame::NoFrame);
    scroll.setWidgetResizable(resizable);
    scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll.viewport()->setAutoFillBackground(false);
    useLumoraScrollBars(scroll, theme);
    scroll.setWidget(content);
    content->setAutoFillBackground(false);
}
