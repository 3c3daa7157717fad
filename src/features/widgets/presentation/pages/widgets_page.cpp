/*
 * Builds the widget list page in one pass from the instances, definitions and runtime status it is
 * given. It collects the header actions first, then stacks a status card or port notice above
 * either the empty state or the grid, and finally hands both parts to a page shell. The page has
 * no update method of its own, so changed data calls for a new page. User actions leave through
 * the callbacks in Actions, which are copied into the handlers or passed on to the child widgets.
 */
#include "features/widgets/presentation/pages/widgets_page.h"

#include "features/widgets/presentation/widget_studio_context.h"
#include "features/widgets/presentation/widgets/empty_widgets_state.h"
#include "features/widgets/presentation/widgets/widget_runtime_port_notice.h"
#include "features/widgets/presentation/widgets/widgets_grid.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_page_actions.h"
#include "ui/design_system/controls/lumora_page_shell.h"

#include <QVBoxLayout>

WidgetsPage::WidgetsPage(const WidgetStudioContext &context, const QList<WidgetInstance> &instances,
                         const QList<WidgetDefinition> &definitions, const WidgetRuntimeStatus &status, Actions actions,
                         QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("widgets-page"));
    LumoraThemeScope &theme = context.theme;
    QList<QWidget *> headerActions;
    // Added first so that the chip leads the header actions, ahead of the two buttons.
    if (!status.running) {
        auto *chip = new LumoraChip(theme, context.text("ui.runtimeISSUE_3ee627"), LumoraChipTone::danger);
        chip->setObjectName(QStringLiteral("runtime-chip"));
        headerActions.append(chip);
    }
    auto *media = new LumoraButton(theme, context.text("ui.mediaLibrary_490b38"), LumoraButtonVariant::ghost);
    media->setLeadingIcon(QStringLiteral("assets/svg/image.svg"));
    media->setObjectName(QStringLiteral("media-library"));
    connect(media, &LumoraButton::clicked, this, [onMediaLibrary = actions.onMediaLibrary] {
        if (onMediaLibrary)
            onMediaLibrary();
    });
    headerActions.append(media);
    auto *add = new LumoraButton(theme, context.text("widgets.actions.add"), LumoraButtonVariant::primary);
    add->setLeadingIcon(QStringLiteral("assets/svg/add.svg"));
    add->setObjectName(QStringLiteral("add-widget"));
    connect(add, &LumoraButton::clicked, this, [onAdd = actions.onAdd] {
        if (onAdd)
            onAdd();
    });
    headerActions.append(add);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    // The layout itself adds no gaps. Each notice brings its own 16 px below it, so without a
    // notice the list starts right at the top of the body.
    column->setSpacing(0);
    // At most one of the two notices appears, and a stopped runtime takes precedence: its card is
    // shown even if there are unreached ports or no instances.
    if (!status.running) {
        column->addWidget(new WidgetRuntimeStatusCard(context, status));
        column->addSpacing(16);
    } else if (!status.unreachedAddressPorts.isEmpty() && !instances.isEmpty()) {
        // Without instances no address was ever copied: nothing to tell.
        column->addWidget(new WidgetRuntimePortNotice(context, status));
        column->addSpacing(16);
    }
    if (instances.isEmpty()) {
        // The empty state gets the same callback as the header's add button, so both lead to the
        // same action.
        column->addWidget(new EmptyWidgetsState(context, actions.onAdd));
    } else {
        // Indexes the definitions by type for the grid. The contains check lets the first
        // definition of a type win; a plain insert would let a later duplicate replace it. An
        // instance whose type has no definition simply finds no entry here.
        QHash<QString, WidgetDefinition> byType;
        for (const WidgetDefinition &definition : definitions)
            if (!byType.contains(definition.type()))
                byType.insert(definition.type(), definition);
        column->addWidget(new WidgetsGrid(context, instances, byType, actions.onOpen, actions.onMore));
    }
    // Takes up the height left over, so the content stays at the top when the list is short.
    column->addStretch(1);

    LumoraPageShell::Options options;
    options.title = context.text("widgets.page.title");
    options.description = context.text("widgets.page.description");
    options.icon = QStringLiteral("assets/svg/widgets.svg");
    options.headerTrailing = new LumoraPageActions(headerActions);
    options.body = body;
    options.scrollable = true;
    _shell = new LumoraPageShell(theme, std::move(options));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_shell);
}

#include "moc_widgets_page.cpp"
