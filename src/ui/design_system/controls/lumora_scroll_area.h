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
// Keeps the keyboard focus in view: whenever a widget inside `scroll`'s
// content takes the focus by Tab, Backtab or code (a click lands on what is
// seen and moves nothing, and so does the focus given back to the widget
// that just lost it: a rebuilt card keeping its field, the window activated
// again), every scroll area around it, the innermost first,
// brings into its view the box that widget is drawn in (an input's frame
// around its editor), with a little room, or the caret where the box is
// taller than the view. Once per area; `useLumoraScrollBars` calls it for
// every QScrollArea, so every kit-styled area follows the focus.
void followLumoraScrollAreaFocus(QScrollArea &scroll);
