/*
 * Fills the space of the event list while it has no events: an icon, a title and a wrapped hint,
 * centred in a column. The texts are read from the view context at construction, and later calls
 * to setAnyConnected swap the hint alone. The context is kept by reference, so it must outlive the
 * widget.
 */
#include "features/debug/presentation/widgets/stream_empty_timeline.h"

#include "features/debug/presentation/stream_playground_view_context.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QVBoxLayout>

StreamEmptyTimeline::StreamEmptyTimeline(const StreamPlaygroundViewContext &context, QWidget *parent)
    : QWidget(parent), _context(context)
{
    LumoraThemeScope &theme = context.theme;
    auto *outer = new QVBoxLayout(this);
    // This stretch and the equal one after the column share the spare height, which keeps the
    // block vertically centred.
    outer->addStretch(1);
    auto *inside = new QWidget(this);
    inside->setMaximumWidth(460);
    auto *column = new QVBoxLayout(inside);
    column->setSpacing(10);
    auto *icon = new LumoraSvgIcon(QStringLiteral("assets/svg/connections.svg"), 40, theme.accent(), inside);
    // The icon holds a plain colour, so it has to be recoloured on a theme change; using it as the
    // context ends the connection when it is destroyed.
    connect(&theme, &LumoraThemeScope::changed, icon, [icon, &theme] { icon->setColor(theme.accent()); });
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new LumoraText(theme, context.text("ui.theCoreIsReadyForEvents_1cb22b"),
                                 [](const LumoraTextTheme &t) { return t.titleMedium; }, LumoraTextColor::primary, inside);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    // Starts with the same key that setAnyConnected(false) uses, so the hint is right before the
    // first call.
    _hint = new LumoraText(theme, context.text("ui.connectOneOrMoreFakePlatformsThen_c09821"),
                           [](const LumoraTextTheme &t) { return t.bodyMedium; }, LumoraTextColor::muted, inside);
    _hint->setWrap(true);
    _hint->setAlignment(Qt::AlignCenter);
    column->addWidget(_hint);
    outer->addWidget(inside, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

void StreamEmptyTimeline::setAnyConnected(bool connected)
{
    _hint->setText(_context.text(connected ? "ui.playgroundEmptyConnectedHint"
                                           : "ui.connectOneOrMoreFakePlatformsThen_c09821"));
}

QString StreamEmptyTimeline::hintText() const { return _hint->text(); }

#include "moc_stream_empty_timeline.cpp"
