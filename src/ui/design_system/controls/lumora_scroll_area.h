#pragma once

class LumoraThemeScope;
class QScrollArea;
class QWidget;

// A frameless, vertically scrolling area over `content` through which what
// lies behind shows: neither the viewport nor the content paints the
// platform's window background (QScrollArea::setWidget turns the content's
// auto-fill on, so it is turned off again afterwards). With `resizable`, the
// content follows the area's width. Its scroll bar is the kit's thin one.
QScrollArea *newLumoraScrollArea(LumoraThemeScope &theme, QWidget *content, bool resizable, QWidget *parent);
// Such an area (resizable) that asks for the height of its content at the
// width it is given: a dialog's body as high as what it holds, scrolling
// only when the window is too low for it.
QScrollArea *newLumoraFittingScrollArea(LumoraThemeScope &theme, QWidget *content, QWidget *parent);
// Makes `scroll` (a subclass with a sizing of its own, say) such an area.
void setUpLumoraScrollArea(QScrollArea &scroll, LumoraThemeScope &theme, QWidget *content, bool resizable);
