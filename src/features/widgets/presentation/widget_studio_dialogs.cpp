#include "features/widgets/presentation/widget_studio_dialogs.h"

#include "features/widgets/presentation/widget_catalog_icon.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_confirmation_dialog.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include <QScrollArea>
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/localization/translator.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QCoro::Task<std::optional<QString>> awaitStudioDialogText(LumoraDialogRoute *route)
{
    const std::optional<QVariant> result = co_await route->finished();
    if (!result || !result->canConvert<QString>())
        co_return std::nullopt;
    co_return result->toString();
}

// One kind in the catalog: icon and platform, name, description, category,
// and the create button that closes the dialog with the kind's type.
QWidget *studioCatalogItem(LumoraThemeScope &theme, const Translator &translator, const WidgetDefinition &definition,
                           LumoraDialogRoute *route)
{
    const auto lookup = [&translator](const QString &key) { return translator.text(key); };
    auto *card = new LumoraCard(theme);
    card->setFixedSize(264, 288);
    card->setObjectName(QStringLiteral("catalog-") + definition.type());
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->addWidget(new LumoraSvgIcon(WidgetCatalogIcon::resolve(definition.catalog().icon), 24, theme.accent()));
    top->addStretch(1);
    if (definition.catalog().platformLabel)
        top->addWidget(new LumoraChip(theme, *definition.catalog().platformLabel, LumoraChipTone::info));
    column->addLayout(top);
    column->addSpacing(12);
    column->addWidget(new LumoraText(theme, definition.catalog().name(lookup),
                                     [](const LumoraTextTheme &t) { return t.titleSmall; }, LumoraTextColor::primary));
    column->addSpacing(8);
    auto *description = new LumoraText(theme, definition.catalog().description(lookup),
                                       [](const LumoraTextTheme &t) { return t.bodySmall.withHeight(1.4); },
                                       LumoraTextColor::muted);
    description->setWrap(true);
    column->addWidget(description);
    column->addSpacing(8);
    column->addWidget(new LumoraText(theme, definition.catalog().category(lookup),
                                     [](const LumoraTextTheme &t) { return t.labelSmall; }, LumoraTextColor::muted));
    column->addStretch(1);
    column->addSpacing(16);
    auto *create = new LumoraButton(theme, translator.text(QStringLiteral("widgets.catalog.create")),
                                    LumoraButtonVariant::primary, LumoraButtonSize::small);
    create->setObjectName(QStringLiteral("create"));
    const QString type = definition.type();
    QObject::connect(create, &LumoraButton::clicked, route, [route, type] { route->close(type); });
    column->addWidget(create, 0, Qt::AlignRight);
    card->setContent(content);
    return card;
}

} // namespace

LumoraWidgetStudioDialogs::LumoraWidgetStudioDialogs(LumoraThemeScope &theme, const Translator &translator)
    : _theme(theme), _translator(translator)
{
}

std::optional<QString> LumoraWidgetStudioDialogs::validWidgetName(const QString &typed)
{
    const QString name = typed.trimmed();
    if (name.isEmpty() || name.size() > 120)
        return std::nullopt;
    return name;
}

LumoraDialogRoute *LumoraWidgetStudioDialogs::openCatalog(QWidget *context, const QList<WidgetDefinition> &definitions)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    LumoraDialogOptions options;
    options.title = _translator.text(QStringLiteral("widgets.catalog.title"));
    options.subtitle = _translator.text(QStringLiteral("ui.chooseWhatYouWantToPutOn_c6f51a"));
    options.icon = QStringLiteral("assets/svg/widgets.svg");
    options.maxWidth = 904;
    options.maxHeight = 680;
    options.showCloseButton = true;
    options.expandContent = true;
    options.content = newLumoraScrollArea(_theme, content, true, nullptr);
    LumoraDialogRoute *route = LumoraDialogShell::show(context, _theme, std::move(options));

    // Kinds grouped by category, in registry order.
    const auto lookup = [this](const QString &key) { return _translator.text(key); };
    QStringList categories;
    for (const WidgetDefinition &definition : definitions)
        if (definition.catalog().listed && !categories.contains(definition.catalog().category(lookup)))
            categories.append(definition.catalog().category(lookup));
    for (const QString &category : categories) {
        column->addWidget(new LumoraText(_theme, category, [](const LumoraTextTheme &t) { return t.labelLarge; },
                                         LumoraTextColor::primary));
        auto *items = new QWidget;
        auto *flow = new LumoraWrapLayout(Qt::AlignLeft, 16, 16, items);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const WidgetDefinition &definition : definitions)
            if (definition.catalog().listed && definition.catalog().category(lookup) == category)
                flow->addWidget(studioCatalogItem(_theme, _translator, definition, route));
        column->addWidget(items);
        column->addSpacing(12);
    }
    column->addStretch(1);
    return route;
}

LumoraDialogRoute *LumoraWidgetStudioDialogs::openInstanceActions(QWidget *context, bool available,
                                                                  const QString &name)
{
    struct ActionRow {
        const char *icon;
        const char *labelKey;
        const char *result;
        LumoraButtonVariant look;
    };
    static constexpr ActionRow rows[] = {
        {"assets/svg/copy.svg", "widgets.actions.copyUrl", "copy", LumoraButtonVariant::ghost},
        {"assets/svg/edit.svg", "widgets.actions.rename", "rename", LumoraButtonVariant::ghost},
        {"assets/svg/copy.svg", "widgets.actions.duplicate", "duplicate", LumoraButtonVariant::ghost},
        {"assets/svg/trash.svg", "widgets.actions.delete", "delete", LumoraButtonVariant::danger},
    };
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    LumoraDialogOptions options;
    options.title = name;
    options.icon = QStringLiteral("assets/svg/more.svg");
    options.maxWidth = 400;
    options.content = content;
    QList<LumoraButton *> buttons;
    for (const ActionRow &row : rows) {
        auto *button = new LumoraButton(_theme, _translator.text(QString::fromLatin1(row.labelKey)), row.look);
        button->setLeadingIcon(QString::fromLatin1(row.icon));
        button->setExpand(true);
        button->setObjectName(QString::fromLatin1(row.result));
        button->setEnabled(QLatin1String(row.result) != QLatin1String("duplicate") || available);
        column->addWidget(button);
        buttons.append(button);
    }
    LumoraDialogRoute *route = LumoraDialogShell::show(context, _theme, std::move(options));
    for (LumoraButton *button : buttons) {
        const QString result = button->objectName();
        QObject::connect(button, &LumoraButton::clicked, route, [route, result] { route->close(result); });
    }
    return route;
}

LumoraDialogRoute *LumoraWidgetStudioDialogs::openRename(QWidget *context, const QString &currentName)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *field = new LumoraTextField(_theme, _translator.text(QStringLiteral("widgets.rename.label")));
    field->input()->setPlaceholder(_translator.text(QStringLiteral("widgets.rename.hint")));
    field->input()->setText(currentName);
    field->input()->setAutofocus(true);
    field->setObjectName(QStringLiteral("rename-field"));
    column->addWidget(field);
    auto *invalid = new LumoraText(_theme, _translator.text(QStringLiteral("widgets.rename.invalid")),
                                   [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::danger);
    invalid->setObjectName(QStringLiteral("rename-invalid"));
    invalid->hide();
    column->addWidget(invalid);
    auto *cancel = new LumoraButton(_theme, _translator.text(QStringLiteral("widgets.actions.cancel")),
                                    LumoraButtonVariant::ghost);
    cancel->setObjectName(QStringLiteral("cancel"));
    auto *save = new LumoraButton(_theme, _translator.text(QStringLiteral("widgets.actions.save")),
                                  LumoraButtonVariant::primary);
    save->setObjectName(QStringLiteral("save"));
    LumoraDialogOptions options;
    options.title = _translator.text(QStringLiteral("widgets.rename.title"));
    options.icon = QStringLiteral("assets/svg/edit.svg");
    options.maxWidth = 440;
    options.content = content;
    options.actions = new LumoraDialogActions({cancel, save});
    LumoraDialogRoute *route = LumoraDialogShell::show(context, _theme, std::move(options));
    LumoraInput *input = field->input();
    const auto submit = [route, input, invalid] {
        if (const std::optional<QString> name = validWidgetName(input->text()))
            route->close(*name);
        else
            invalid->show();
    };
    QObject::connect(cancel, &LumoraButton::clicked, route, [route] { route->close(); });
    QObject::connect(save, &LumoraButton::clicked, route, submit);
    QObject::connect(input, &LumoraInput::submitted, route, submit);
    return route;
}

QCoro::Task<std::optional<QString>> LumoraWidgetStudioDialogs::chooseWidgetType(QWidget *context,
                                                                                QList<WidgetDefinition> definitions)
{
    return awaitStudioDialogText(openCatalog(context, definitions));
}

QCoro::Task<std::optional<QString>> LumoraWidgetStudioDialogs::chooseInstanceAction(QWidget *context, bool available,
                                                                                    QString name)
{
    return awaitStudioDialogText(openInstanceActions(context, available, name));
}

QCoro::Task<std::optional<QString>> LumoraWidgetStudioDialogs::askWidgetName(QWidget *context, QString currentName)
{
    return awaitStudioDialogText(openRename(context, currentName));
}

QCoro::Task<std::optional<WidgetMediaAsset>> LumoraWidgetStudioDialogs::openMediaLibrary(QWidget *,
                                                                                        std::optional<WidgetMediaKind>,
                                                                                        std::optional<QString>)
{
    // The media library's own dialog comes with the media editors; until
    // then nothing is picked.
    co_return std::nullopt;
}

QCoro::Task<bool> LumoraWidgetStudioDialogs::confirm(QWidget *context, Confirmation confirmation)
{
    LumoraConfirmationDialog::Options options;
    options.cancelLabel = confirmation.cancelLabel;
    options.confirmVariant = LumoraButtonVariant::danger;
    return LumoraConfirmationDialog::show(context, _theme, confirmation.confirmLabel, confirmation.icon,
                                          confirmation.message, confirmation.title, options);
}

QCoro::Task<std::optional<QString>> LumoraWidgetStudioDialogs::openFile(QWidget *context, QString groupLabel,
                                                                        QStringList extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    const QString path = QFileDialog::getOpenFileName(context, groupLabel, QString(),
                                                      groupLabel + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                                                          QLatin1Char(')'));
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

QCoro::Task<std::optional<QString>> LumoraWidgetStudioDialogs::saveFile(QWidget *context, QString suggestedName)
{
    const QString path = QFileDialog::getSaveFileName(context, QString(), suggestedName);
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}
