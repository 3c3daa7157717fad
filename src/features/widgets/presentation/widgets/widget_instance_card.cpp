/*
 * Builds the card for one widget instance and opens it on a click or through its accessible
 * action. Availability is settled once in the constructor and then decides the cursor, the
 * colours, the accessible role and whether opening works. The texts are also set only there, so a
 * changed instance or definition needs a new card. The more button has a callback of its own and
 * works for unavailable cards too.
 */
#include "features/widgets/presentation/widgets/widget_instance_card.h"
#include "ui/design_system/accessibility/lumora_accessible.h"

#include "features/widgets/presentation/widget_catalog_icon.h"
#include "features/widgets/presentation/widget_studio_context.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QtMath>
#include <QVBoxLayout>

// Available takes both an instance that says so and a definition. The definition alone decides the
// icon and the texts, so an unavailable instance that still has one keeps its icon and
// description, in the danger colour.
WidgetInstanceCard::WidgetInstanceCard(const WidgetStudioContext &context, const WidgetInstance &instance,
                                       const std::optional<WidgetDefinition> &definition,
                                       std::function<void()> onOpen, std::function<void()> onMore, QWidget *parent)
    : QWidget(parent), _available(instance.isAvailable() && definition.has_value()), _onOpen(std::move(onOpen))
{
    setObjectName(QStringLiteral("widget-") + instance.id());
    setFixedHeight(cardHeight);
    setCursor(_available ? Qt::PointingHandCursor : Qt::ArrowCursor);
    LumoraThemeScope &theme = context.theme;
    const LumoraText::Color tone = _available ? LumoraText::Color(LumoraTextColor::muted)
                                              : LumoraText::Color(LumoraTextColor::danger);

    auto *card = new LumoraCard(theme);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *tile = new LumoraIconTile(
        theme, definition ? WidgetCatalogIcon::resolve(definition->catalog().icon) : QStringLiteral("assets/svg/widgets.svg"),
        48, 24);
    if (!_available)
        tile->setColor(theme.palette().danger);
    header->addWidget(tile, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *name = new LumoraText(theme, instance.name(), [](const LumoraTextTheme &t) { return t.titleSmall; },
                                LumoraTextColor::primary);
    name->setObjectName(QStringLiteral("name"));
    names->addWidget(name);
    auto *kind = new LumoraText(theme,
                                definition ? widgetCatalogName(*definition, context.translator)
                                           : context.text("widgets.types.unsupported.name"),
                                [](const LumoraTextTheme &t) { return t.bodySmall; }, tone);
    kind->setObjectName(QStringLiteral("kind"));
    names->addWidget(kind);
    header->addLayout(names, 1);
    auto *more = new LumoraIconButton(theme, QStringLiteral("assets/svg/more.svg"), context.text("widgets.actions.more"));
    more->setObjectName(QStringLiteral("more"));
    // The button stays clickable without a callback; the click then does nothing.
    connect(more, &LumoraIconButton::clicked, this, [onMore = std::move(onMore)] {
        if (onMore)
            onMore();
    });
    header->addWidget(more, 0, Qt::AlignTop);
    // A button that opens the widget, named by its name and kind; its own
    // more button is read inside it. A card of a kind that is gone is a text.
    lumoraDescribe(this, [this, more = QPointer<QWidget>(more), name, kind] {
        // Filled in when the facts are asked for, from the labels themselves, so the spoken name
        // matches the shown one: "Main" of kind "Chat" is read as "Main, Chat".
        LumoraAccessibleFacts facts;
        facts.role = _available ? QAccessible::Button : QAccessible::StaticText;
        facts.name = QStringList{name->text(), kind->text()}.join(QStringLiteral(", "));
        facts.leaf = true;
        facts.keptChildren = {more};
        return facts;
    }, [this] {
        // The same conditions as for the mouse, so an unavailable card cannot be opened this way
        // either.
        if (_available && _onOpen)
            _onOpen();
    });
    column->addLayout(header);
    auto *description = new LumoraText(
        theme,
        definition ? widgetCatalogDescription(*definition, context.translator)
                   : context.text("ui.thisWidgetTypeIsNoLongerAvailable_45bf43"),
        [](const LumoraTextTheme &t) { return t.bodySmall.withHeight(1.4); }, tone);
    description->setWrap(true);
    // Three lines fit the card; a longer description ends its third line
    // with an ellipsis instead of being cut through a line.
    constexpr int widgetCardDescriptionLines = 3;
    description->setMaximumLines(widgetCardDescriptionLines);
    description->setObjectName(QStringLiteral("description"));
    // The factor 1.4 must match withHeight above, or the limit no longer fits three lines. A font
    // height of 15.5 gives 15.5 * 1.4 * 3 = 65.1, rounded up to 66 so that the last line is not
    // clipped.
    description->setMaximumHeight(
        qCeil(QFontMetricsF(description->textFont()).height() * 1.4 * widgetCardDescriptionLines));
    column->addWidget(description);
    // Takes up the height left over in the fixed-height card, so a short description stays right
    // under the header.
    column->addStretch(1);
    card->setContent(content);
}

// The release goes to the widget that got the press, even with the pointer elsewhere by then. The
// rect test lets the user call off a click by moving off the card before letting go.
void WidgetInstanceCard::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && _available && rect().contains(event->position().toPoint()) && _onOpen)
        _onOpen();
}

#include "moc_widget_instance_card.cpp"
