/*
 * Builds two cards for the widgets studio: an invitation to add a widget when there are none, and
 * a notice that the widget runtime is not serving. Both constructors have widgetsSectionCard fill
 * them with a card, assemble a content widget and hand it to the card at the end. Texts are looked
 * up once during construction and nothing here renews them, so showing a changed status takes a
 * new card.
 */
#include "features/widgets/presentation/widgets/empty_widgets_state.h"

#include "features/widgets/domain/widget_runtime_status.h"
#include "features/widgets/presentation/widget_studio_context.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// Installs a layout without margins on the owner, so the card covers it completely. Call it once
// per owner: a QWidget takes one layout, and Qt refuses a second while the first is in place.
LumoraCard *widgetsSectionCard(QWidget &owner, LumoraThemeScope &theme)
{
    auto *card = new LumoraCard(theme);
    auto *outer = new QVBoxLayout(&owner);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    return card;
}

EmptyWidgetsState::EmptyWidgetsState(const WidgetStudioContext &context, std::function<void()> onAdd, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("widgets-empty"));
    LumoraThemeScope &theme = context.theme;
    LumoraCard *card = widgetsSectionCard(*this, theme);

    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 24, 0, 24);
    auto *centre = new QWidget;
    // The centre shares the row equally with the stretches on both sides until it reaches this
    // limit. In a row 900 wide it gets about 300; in one 1500 wide it stops at 432 and the sides
    // take the rest.
    centre->setMaximumWidth(432);
    auto *column = new QVBoxLayout(centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new LumoraSvgIcon(QStringLiteral("assets/svg/widgets.svg"), 40, theme.palette().textMuted), 0,
                      Qt::AlignHCenter);
    auto *title = new LumoraText(theme, context.text("widgets.empty.title"),
                                 [](const LumoraTextTheme &t) { return t.titleMedium; }, LumoraTextColor::primary);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *description = new LumoraText(theme, context.text("widgets.empty.description"),
                                       [](const LumoraTextTheme &t) { return t.bodySmall.withHeight(1.4); },
                                       LumoraTextColor::muted);
    description->setWrap(true);
    description->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(description);
    auto *add = new LumoraButton(theme, context.text("widgets.actions.add"), LumoraButtonVariant::primary);
    add->setLeadingIcon(QStringLiteral("assets/svg/add.svg"));
    add->setObjectName(QStringLiteral("empty-add"));
    // The callback is moved into the connection, so the parameter must not be used after this. An
    // empty function is allowed and leaves the button without effect.
    connect(add, &LumoraButton::clicked, this, [onAdd = std::move(onAdd)] {
        if (onAdd)
            onAdd();
    });
    column->addSpacing(4);
    column->addWidget(add, 0, Qt::AlignHCenter);
    row->addStretch(1);
    row->addWidget(centre, 1);
    row->addStretch(1);
    card->setContent(content);
}

namespace {

// Why the runtime is not serving and what to do: a whole taken range says so.
QString widgetRuntimeFailureText(const WidgetStudioContext &context, const WidgetRuntimeStatus &status)
{
    // Any other error gets the general description, whatever ports the status carries.
    if (status.error != QStringLiteral("portUnavailable"))
        return context.text("widgets.runtime.unavailableDescription");
    // The range text needs two different ports: 8080 and 8090 are named as first and last. With no
    // tried ports, or the same port at both ends, the text for a single port follows and names the
    // port from the status.
    if (status.triedPorts && status.triedPorts->first != status.triedPorts->second)
        return context.text("widgets.runtime.noPortFree",
                            {{QStringLiteral("first"), QString::number(status.triedPorts->first)},
                             {QStringLiteral("last"), QString::number(status.triedPorts->second)}});
    return context.text("widgets.runtime.portUnavailable", {{QStringLiteral("port"), QString::number(status.port)}});
}

} // namespace

// Does not check whether the runtime is serving: the state line says "unavailable" for any status
// passed in, so the card is meant to be created only for a failure.
WidgetRuntimeStatusCard::WidgetRuntimeStatusCard(const WidgetStudioContext &context, const WidgetRuntimeStatus &status,
                                                 QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("widget-runtime-status"));
    LumoraThemeScope &theme = context.theme;
    LumoraCard *card = widgetsSectionCard(*this, theme);
    card->setAccentStripe(true);

    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *tile = new LumoraIconTile(theme, QStringLiteral("assets/svg/server.svg"));
    tile->setColor(theme.palette().danger);
    row->addWidget(tile, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(new LumoraText(theme, context.text("widgets.runtime.title"),
                                     [](const LumoraTextTheme &t) { return t.titleSmall; }, LumoraTextColor::primary));
    auto *stateLine = new QHBoxLayout;
    stateLine->setSpacing(8);
    auto *state = new LumoraText(theme, context.text("widgets.runtime.unavailable"),
                                 [](const LumoraTextTheme &t) {
                                     // Works on a copy of the theme's small body style and changes
                                     // only the weight, so size and family still follow the theme.
                                     LumoraTextStyle style = t.bodySmall;
                                     style.weight = 600;
                                     return style;
                                 },
                                 LumoraTextColor::danger);
    state->setObjectName(QStringLiteral("widget-runtime-state"));
    stateLine->addWidget(state);
    auto *address = new LumoraText(theme, status.host + QLatin1Char(':') + QString::number(status.port),
                                   [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
    address->setObjectName(QStringLiteral("widget-runtime-address"));
    stateLine->addWidget(address);
    stateLine->addStretch(1);
    column->addLayout(stateLine);
    auto *description = new LumoraText(
        theme,
        widgetRuntimeFailureText(context, status),
        [](const LumoraTextTheme &t) { return t.bodySmall.withHeight(1.4); }, LumoraTextColor::muted);
    // Wrapping lets the longer failure texts run over several lines within the column, which takes
    // the width left beside the icon tile.
    description->setWrap(true);
    description->setObjectName(QStringLiteral("widget-runtime-description"));
    column->addWidget(description);
    row->addLayout(column, 1);
    card->setContent(content);
}

#include "moc_empty_widgets_state.cpp"
