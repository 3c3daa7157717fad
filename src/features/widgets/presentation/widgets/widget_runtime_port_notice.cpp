/*
 * Builds the whole notice once, in the constructor. The port list is worked out first, and its
 * length then picks between the texts for one port and those for several. The same two values, the
 * saved ports and the current port, fill the state line and each paragraph. Nothing here updates
 * the labels later, so a changed status needs a new notice.
 */
#include "features/widgets/presentation/widgets/widget_runtime_port_notice.h"

#include "features/widgets/domain/widget_runtime_status.h"
#include "features/widgets/presentation/widget_studio_context.h"
#include "features/widgets/presentation/widgets/empty_widgets_state.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/localization/translator.h"
#include "ui/localization/viewer_name_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

WidgetRuntimePortNotice::WidgetRuntimePortNotice(const WidgetStudioContext &context, const WidgetRuntimeStatus &status,
                                                 QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("widget-runtime-port-notice"));
    LumoraThemeScope &theme = context.theme;
    LumoraCard *card = widgetsSectionCard(*this, theme);
    card->setAccentStripe(true);

    // The ports the unreached addresses carry, worded as a list by the language.
    QStringList unreached;
    // QString::number writes plain digits without the locale's group separators, so 8080 does not
    // turn into 8,080.
    for (const int port : status.unreachedAddressPorts)
        unreached.append(QString::number(port));
    // Keeps the list from being empty, as the sentences need a port to name. With no unreached
    // ports, a saved port of 8080 gives the list "8080"; without a saved port the current one
    // stands in.
    if (unreached.isEmpty())
        unreached.append(QString::number(status.savedAddressPort.value_or(status.port)));
    // The locale joins the entries, so 8080 and 8090 read "8080 and 8090" in English; a single
    // entry comes out as it is.
    const QString saved = context.translator.locale().createSeparatedList(unreached);
    // A sentence about several ports has its own text: "port" and its verb
    // take the plural form in every language that has one.
    const bool severalPorts = unreached.size() > 1;
    const QString current = QString::number(status.port);
    // Handed over as a function of the theme, unlike the tile's color below, which is a value read
    // from the palette once, at this moment.
    const auto warning = [](const LumoraTheme &t) { return t.palette().warning; };

    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *tile = new LumoraIconTile(theme, QStringLiteral("assets/svg/server.svg"));
    tile->setColor(theme.palette().warning);
    // Held at the top so that the tile stays beside the title when the paragraphs wrap and the
    // column grows tall.
    row->addWidget(tile, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *title = new LumoraText(theme, context.text("widgets.runtime.portMovedTitle"),
                                 [](const LumoraTextTheme &t) { return t.titleSmall; }, LumoraTextColor::primary);
    title->setWrap(true);
    title->setObjectName(QStringLiteral("widget-runtime-port-title"));
    column->addWidget(title);
    auto *stateLine = new QHBoxLayout;
    stateLine->setSpacing(8);
    auto *state = new LumoraText(theme,
                                 context.text("widgets.runtime.portMovedState",
                                              {{QStringLiteral("saved"), saved}, {QStringLiteral("port"), current}}),
                                 [](const LumoraTextTheme &t) {
                                     // The style is a copy, so the heavier weight stays with this
                                     // label and leaves the theme's bodySmall as it was.
                                     LumoraTextStyle style = t.bodySmall;
                                     style.weight = 600;
                                     return style;
                                 },
                                 warning);
    state->setObjectName(QStringLiteral("widget-runtime-port-state"));
    stateLine->addWidget(state);
    // The address of the present run: the host joined to the current port, not to the saved one.
    auto *address = new LumoraText(theme, status.host + QLatin1Char(':') + current,
                                   [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
    address->setObjectName(QStringLiteral("widget-runtime-port-address"));
    stateLine->addWidget(address);
    // Takes up the spare width, so that the state and the address stay together at the left.
    stateLine->addStretch(1);
    column->addLayout(stateLine);
    // Pairs each text key with the object name of its label, reason first and action second. With
    // one port the keys are portMovedReason and portMovedAction, with several the two "ui." texts.
    // The literals decay to const char pointers, which gives both pairs the one type the braced
    // list needs.
    for (const auto &[key, name] :
         {std::pair{severalPorts ? "ui.otherProgramsWereUsingPortsWhen_91d76f" : "widgets.runtime.portMovedReason",
                    "widget-runtime-port-reason"},
          std::pair{severalPorts ? "ui.copyTheWidgetAddressesAgainAnd_78396f" : "widgets.runtime.portMovedAction",
                    "widget-runtime-port-action"}}) {
        auto *paragraph = new LumoraText(
            theme, context.text(key, {{QStringLiteral("saved"), saved}, {QStringLiteral("port"), current}}),
            [](const LumoraTextTheme &t) { return t.bodySmall.withHeight(1.4); }, LumoraTextColor::muted);
        paragraph->setWrap(true);
        // The name is a pointer held in a variable here, so QStringLiteral, which takes only
        // literals, cannot be used.
        paragraph->setObjectName(QString::fromLatin1(name));
        column->addWidget(paragraph);
    }
    // Left out when no widget is on the saved port, since the sentence would then have no names to
    // list.
    if (!status.widgetsOnSavedPort.isEmpty()) {
        // The names are the streamer's own text: each kept apart, the list
        // worded by the language, the sentence filled in one pass.
        QStringList names;
        for (const QString &name : status.widgetsOnSavedPort)
            names.append(viewerNameText(name));
        auto *pending = new LumoraText(
            theme,
            context.text(severalPorts ? "ui.lumoraKeepsPortsForYourBrowser_624d05" : "widgets.runtime.portMovedPending",
                         {{QStringLiteral("saved"), saved},
                          {QStringLiteral("port"), current},
                          {QStringLiteral("widgets"), context.translator.locale().createSeparatedList(names)}}),
            [](const LumoraTextTheme &t) {
                LumoraTextStyle style = t.bodySmall.withHeight(1.4);
                style.weight = 600;
                return style;
            },
            LumoraTextColor::primary);
        pending->setWrap(true);
        pending->setObjectName(QStringLiteral("widget-runtime-port-pending"));
        column->addWidget(pending);
    }
    // Until now the column belonged to no widget, and so its labels had no parent; adding it to
    // the row gives them to the content widget. The stretch of 1 hands the column the width the
    // tile leaves over.
    row->addLayout(column, 1);
    card->setContent(content);
}

#include "moc_widget_runtime_port_notice.cpp"
