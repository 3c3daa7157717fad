/*
 * Opens the studio's questions as dialogs and turns each answer into an awaitable value. The open
 * methods for the catalog, the instance actions and the rename build the content, show it and
 * return the dialog's route; buttons close that route with a text, which awaitStudioDialogText
 * hands to the waiting caller. The catalog is filtered and grouped by static helpers and laid out
 * by CatalogGroupFlow. Some callbacks capture this object, so it must outlive the dialogs it
 * opened. The media library yields nothing until setMediaLibrary has been called.
 */
#include "features/widgets/presentation/widget_studio_dialogs.h"

#include "features/widgets/application/widget_studio_facade.h"
#include "features/widgets/presentation/widget_catalog_icon.h"
#include "features/widgets/presentation/widgets/widget_media_library_dialog.h"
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
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// A dialog closed without a value, or with one that cannot become a string, yields nullopt, so
// callers have a single "no answer" case to handle.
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
    // The catalog metadata resolves its texts through this lookup. It is used only while the card
    // is built, so holding the translator by reference is enough here.
    const auto lookup = [&translator](const QString &key) { return translator.text(key); };
    auto *card = new LumoraCard(theme);
    // The fixed width is also the card's minimumWidth, which CatalogGroupFlow::addGroup sums to
    // learn how wide a group wants to be. A card without it would contribute the wrong width
    // there.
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
    // The line height of 1.4 returns in the maximum height below, so the two must change together.
    // With a font size of 12.5 the limit is 12.5 * 1.4 * 5 = 87.5, rounded up to 88 pixels so that
    // the fifth line is not cut.
    auto *description = new LumoraText(theme, definition.catalog().description(lookup),
                                       [](const LumoraTextTheme &t) { return t.bodySmall.withHeight(1.4); },
                                       LumoraTextColor::muted);
    description->setWrap(true);
    // At most five lines.
    description->setMaximumHeight(static_cast<int>(std::ceil(theme.textTheme().bodySmall.fontSize * 1.4 * 5)));
    column->addWidget(description);
    column->addSpacing(8);
    column->addWidget(new LumoraText(theme, definition.catalog().category(lookup),
                                     [](const LumoraTextTheme &t) { return t.labelSmall; }, LumoraTextColor::muted));
    // The stretch takes the height the texts leave over in the fixed card, which keeps the create
    // button at the bottom whether the description is short or long.
    column->addStretch(1);
    column->addSpacing(16);
    auto *create = new LumoraButton(theme, translator.text(QStringLiteral("widgets.catalog.create")),
                                    LumoraButtonVariant::primary, LumoraButtonSize::small);
    create->setObjectName(QStringLiteral("create"));
    // Every card's button reads "Create": a screen reader tells them apart
    // by the kind each one creates.
    create->setAccessibleName(create->label() + QStringLiteral(", ") + definition.catalog().name(lookup));
    // The type is copied into the callback because the definition belongs to a list that is gone
    // once the results are built. The route is the connection's context, so the callback cannot
    // run after the route is destroyed.
    const QString type = definition.type();
    QObject::connect(create, &LumoraButton::clicked, route, [route, type] { route->close(type); });
    column->addWidget(create, 0, Qt::AlignRight);
    card->setContent(content);
    return card;
}

// The catalog's category groups, flowing side by side in rows: each group
// is as wide as its cards on one line (never wider than the list), so a
// catalog of small groups fills the dialog as a grid instead of standing in
// one narrow column. Within a group the cards wrap as the width requires.
class CatalogGroupFlow final : public QWidget {
public:
    static constexpr int groupSpacing = 24;
    static constexpr int cardSpacing = 16;
    static constexpr int headingGap = 12;

    // Two levels of wrapping work together: this layout flows the group blocks, and each block has
    // a wrap layout of its own for its cards.
    CatalogGroupFlow() : _flow(new LumoraWrapLayout(Qt::AlignLeft, groupSpacing, groupSpacing, this))
    {
        _flow->setContentsMargins(0, 0, 0, 0);
    }

    // Builds a block of heading, gap and cards, and remembers it in _groups so that later resizes
    // can fit it again.
    void addGroup(QWidget *heading, const QList<QWidget *> &cards)
    {
        Group group;
        group.block = new QWidget;
        group.heading = heading;
        auto *column = new QVBoxLayout(group.block);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(heading);
        column->addSpacing(headingGap);
        auto *items = new QWidget;
        group.cards = new LumoraWrapLayout(Qt::AlignLeft, cardSpacing, cardSpacing, items);
        group.cards->setContentsMargins(0, 0, 0, 0);
        for (QWidget *card : cards) {
            group.cards->addWidget(card);
            // Spacing is added only between cards, not before the first: three cards of 264 make
            // 264 + 16 + 264 + 16 + 264 = 824.
            group.naturalWidth += card->minimumWidth() + (group.naturalWidth > 0 ? cardSpacing : 0);
        }
        column->addWidget(items);
        column->addStretch(1);
        _flow->addWidget(group.block);
        _groups.append(group);
        // Fitting here gives the block a size without waiting for a resize event. The local group
        // and the copy in the list point at the same widgets, so it does not matter which one is
        // fitted.
        fit(group, width() > 0 ? width() : group.naturalWidth);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // A new width can change how many cards go on a line, and with it the height of a block,
        // so the groups are measured again.
        for (const Group &group : std::as_const(_groups))
            fit(group, width());
    }

private:
    // The pointers do not own anything: the widgets and the layout belong to Qt's parent tree. The
    // natural width is what the cards need on a single line, spacing included.
    struct Group {
        QWidget *block = nullptr;
        QWidget *heading = nullptr;
        LumoraWrapLayout *cards = nullptr;
        int naturalWidth = 0;
    };

    // Fixes a block to its natural width or the available one, whichever is smaller, and derives
    // the height from that width. With a natural width of 824 and 600 available, the block is 600
    // wide: two cards need 544 and fit, the third wraps, and the height covers two rows.
    static void fit(const Group &group, int available)
    {
        // The lower bound of 1 keeps the width positive when the flow has no width yet or a group
        // has no cards.
        const int width = std::max(1, std::min(group.naturalWidth, available));
        group.block->setFixedSize(
            width, group.heading->sizeHint().height() + headingGap + group.cards->heightForWidth(width));
    }

    LumoraWrapLayout *_flow;
    QList<Group> _groups;
};

} // namespace

LumoraWidgetStudioDialogs::LumoraWidgetStudioDialogs(LumoraThemeScope &theme, const Translator &translator)
    : _theme(theme), _translator(translator)
{
}

// Trims first and measures afterwards, so "  Chat  " is accepted as "Chat" and a name of spaces
// alone is refused. The limit counts UTF-16 units, so a character outside the basic plane, such as
// many emoji, takes two of the 120.
std::optional<QString> LumoraWidgetStudioDialogs::validWidgetName(const QString &typed)
{
    const QString name = typed.trimmed();
    if (name.isEmpty() || name.size() > 120)
        return std::nullopt;
    return name;
}

// Joins the translated texts into one string and looks for the query in it, with both sides in
// lower case. The query is not trimmed here; openCatalog does that before calling, otherwise a
// trailing space would have to match too.
bool LumoraWidgetStudioDialogs::catalogMatches(const WidgetDefinition &definition, const QString &query,
                                               const Translator &translator)
{
    if (query.isEmpty())
        return true;
    const auto lookup = [&translator](const QString &key) { return translator.text(key); };
    const WidgetCatalogMetadata &catalog = definition.catalog();
    // A missing platform label adds an empty part. The joining spaces keep the last word of one
    // text from fusing with the first word of the next.
    const QString text = QStringList{catalog.name(lookup), catalog.description(lookup), catalog.category(lookup),
                                     catalog.platformLabel.value_or(QString())}
                             .join(QLatin1Char(' '));
    return text.toLower().contains(query.toLower());
}

// Sorts the definitions into groups in one pass, opening a group when its category text is first
// met. Because the translated text is compared, two categories that read the same in the current
// language share a group.
QList<LumoraWidgetStudioDialogs::CatalogGroup>
LumoraWidgetStudioDialogs::catalogGroups(const QList<WidgetDefinition> &definitions, const QString &query,
                                         const Translator &translator)
{
    const auto lookup = [&translator](const QString &key) { return translator.text(key); };
    QList<CatalogGroup> groups;
    for (const WidgetDefinition &definition : definitions) {
        // Unlisted kinds are left out even when the query matches them, and a category with no
        // remaining kind gets no group at all.
        if (!definition.catalog().listed || !catalogMatches(definition, query, translator))
            continue;
        const QString category = definition.catalog().category(lookup);
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&category](const CatalogGroup &g) { return g.category == category; });
        if (group == groups.end())
            groups.append({category, {definition}});
        else
            group->definitions.append(definition);
    }
    return groups;
}

// Shows the dialog with an empty results area and fills it afterwards, since the create buttons on
// the cards need the route in order to close it.
LumoraDialogRoute *LumoraWidgetStudioDialogs::openCatalog(QWidget *context, const QList<WidgetDefinition> &definitions)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *search = new LumoraInput(_theme);
    search->setObjectName(QStringLiteral("catalog-search"));
    search->setPlaceholder(_translator.text(QStringLiteral("ui.searchWidgets_952587")));
    search->setLeadingIcon(QStringLiteral("assets/svg/search.svg"));
    column->addWidget(search);
    auto *results = new QWidget;
    results->setObjectName(QStringLiteral("catalog-results"));
    auto *resultsLayout = new QVBoxLayout(results);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(results, 1);

    LumoraDialogOptions options;
    options.title = _translator.text(QStringLiteral("widgets.catalog.title"));
    options.subtitle = _translator.text(QStringLiteral("ui.chooseWhatYouWantToPutOn_c6f51a"));
    options.icon = QStringLiteral("assets/svg/widgets.svg");
    options.maxWidth = 904;
    options.maxHeight = 680;
    options.showCloseButton = true;
    options.expandContent = true;
    options.content = content;
    LumoraDialogRoute *route = LumoraDialogShell::show(context, _theme, std::move(options));

    // The list below the field, built anew for every query.
    const auto showResults = [this, route, results, resultsLayout, definitions](const QString &query) {
        // takeAt hands the layout item to the caller, which must delete it, but leaves its widget
        // alive under the results area. The widget is hidden at once because deleteLater waits for
        // the event loop, and until then the old list would show beside the new one.
        while (QLayoutItem *item = resultsLayout->takeAt(0)) {
            if (QWidget *old = item->widget()) {
                old->hide();
                old->deleteLater();
            }
            delete item;
        }
        const QList<CatalogGroup> groups = catalogGroups(definitions, query, _translator);
        // Also reached with an empty query when no definition is listed. Returning here leaves the
        // message as the only entry in the results area.
        if (groups.isEmpty()) {
            auto *none = new LumoraText(_theme,
                                        _translator.text(QStringLiteral("ui.widgetNoSearch"),
                                                         {{QStringLiteral("query"), query}}),
                                        [](const LumoraTextTheme &t) { return t.bodyMedium; }, LumoraTextColor::muted);
            none->setObjectName(QStringLiteral("catalog-empty"));
            none->setAlignment(Qt::AlignCenter);
            none->setWrap(true);
            none->setContentsMargins(32, 32, 32, 32);
            resultsLayout->addWidget(none, 0, Qt::AlignTop);
            return;
        }
        auto *list = new CatalogGroupFlow;
        for (const CatalogGroup &group : groups) {
            auto *heading = new LumoraText(_theme, group.category, [](const LumoraTextTheme &t) { return t.labelLarge; },
                                           LumoraTextColor::primary);
            QList<QWidget *> cards;
            for (const WidgetDefinition &definition : group.definitions)
                cards.append(studioCatalogItem(_theme, _translator, definition, route));
            list->addGroup(heading, cards);
        }
        auto *scroll = newLumoraScrollArea(_theme, list, true, nullptr);
        scroll->setObjectName(QStringLiteral("catalog-list"));
        resultsLayout->addWidget(scroll);
    };
    // The empty query matches all listed kinds, so the dialog starts with the full catalog.
    showResults(QString());
    // Trimming makes a query of spaces count as empty, which brings the full catalog back.
    QObject::connect(search, &LumoraInput::edited, route,
                     [showResults](const QString &text) { showResults(text.trimmed()); });
    return route;
}

// Builds a button for each table row and lets the clicked one close the dialog with that row's
// result text.
LumoraDialogRoute *LumoraWidgetStudioDialogs::openInstanceActions(QWidget *context, bool available,
                                                                  const QString &name)
{
    struct ActionRow {
        const char *icon;
        const char *labelKey;
        const char *result;
        LumoraButtonVariant look;
    };
    // The result text serves twice: as the button's object name and as the answer given to the
    // caller. Changing one changes what callers of chooseInstanceAction must compare with.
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
        // Only the duplicate button depends on availability; the other actions stay enabled for an
        // unavailable instance.
        button->setEnabled(QLatin1String(row.result) != QLatin1String("duplicate") || available);
        column->addWidget(button);
        buttons.append(button);
    }
    LumoraDialogRoute *route = LumoraDialogShell::show(context, _theme, std::move(options));
    // The route exists only after the dialog is shown, so the buttons are gathered first and
    // connected here, each reading its answer back from its object name.
    for (LumoraButton *button : buttons) {
        const QString result = button->objectName();
        QObject::connect(button, &LumoraButton::clicked, route, [route, result] { route->close(result); });
    }
    return route;
}

// Asks for a new name and closes only with one that validWidgetName accepts. Cancel closes without
// a value, which awaitStudioDialogText reports as nullopt.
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
    // The dialog is sized when it opens: the line keeps its place, so the
    // field keeps its height once the line shows.
    QSizePolicy keepsPlace = invalid->sizePolicy();
    keepsPlace.setRetainSizeWhenHidden(true);
    invalid->setSizePolicy(keepsPlace);
    // Hidden only after the size policy is set, so the space is already reserved when the dialog
    // is measured. Once a refused name has shown the line, it stays visible until the dialog
    // closes.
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
    // Once the first frame is drawn, the whole name is selected.
    QTimer::singleShot(0, input, [input] {
        if (QLineEdit *line = input->lineEdit())
            line->selectAll();
    });
    // Shared by the save button and the field's submit signal, so both apply the same check. The
    // route receives the trimmed name rather than the typed text, and a refused name leaves the
    // dialog open for another try.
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

// A plain function, not a coroutine: the dialog is opened during the call and only the waiting is
// asynchronous. The definitions may end with this call because the catalog's result callback keeps
// its own copy of the list.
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

// The facade is not owned. It is held in a QPointer, which turns null when the facade is
// destroyed, so openMediaLibrary then yields nothing instead of using a dead object.
void LumoraWidgetStudioDialogs::setMediaLibrary(WidgetStudioFacade *facade, WidgetMediaPlayerFactory players)
{
    _mediaFacade = facade;
    _mediaPlayers = std::move(players);
}

QCoro::Task<std::optional<WidgetMediaAsset>> LumoraWidgetStudioDialogs::openMediaLibrary(
    QWidget *context, std::optional<WidgetMediaKind> kind, std::optional<QString> selectedAssetId)
{
    // Both parts are required, because the inputs below take the facade by reference and the
    // dialog is given the player factory.
    if (!_mediaFacade || !_mediaPlayers)
        co_return std::nullopt;
    // The file picker runs later, when the context widget may already be gone. The QPointer then
    // gives null, and the file dialog opens without a parent.
    QPointer<QWidget> dialogContext(context);
    WidgetMediaLibraryDialogInputs inputs{
        .facade = *_mediaFacade,
        .players = _mediaPlayers,
        .selectionKind = kind,
        .selectedAssetId = std::move(selectedAssetId),
        .pickFile = [this, dialogContext](QString label, QStringList extensions) {
            return openFile(dialogContext, std::move(label), std::move(extensions));
        }};
    co_return co_await WidgetMediaLibraryDialog::show(context, _theme, _translator, std::move(inputs));
}

// Passes the task of the confirmation dialog straight on. The danger look is fixed here, so
// callers choose the texts and the icon but not the button's variant.
QCoro::Task<bool> LumoraWidgetStudioDialogs::confirm(QWidget *context, Confirmation confirmation)
{
    LumoraConfirmationDialog::Options options;
    options.cancelLabel = confirmation.cancelLabel;
    options.confirmVariant = LumoraButtonVariant::danger;
    return LumoraConfirmationDialog::show(context, _theme, confirmation.confirmLabel, confirmation.icon,
                                          confirmation.message, confirmation.title, options);
}

// The file dialog is modal and blocks inside the call, with Qt running its own event loop; the
// coroutine itself never suspends. Other events can therefore be handled before it returns.
QCoro::Task<std::optional<QString>> LumoraWidgetStudioDialogs::openFile(QWidget *context, QString groupLabel,
                                                                        QStringList extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    // The filter joins the label with a pattern for each extension: "Images" with png and jpg
    // becomes "Images (*.png *.jpg)". The extensions must come without a leading dot. An empty
    // path means that the user cancelled.
    const QString path = QFileDialog::getOpenFileName(context, groupLabel, QString(),
                                                      groupLabel + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                                                          QLatin1Char(')'));
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

// Blocks like openFile. The suggested name is the starting selection, and only the path is
// returned: nothing is written here.
QCoro::Task<std::optional<QString>> LumoraWidgetStudioDialogs::saveFile(QWidget *context, QString suggestedName)
{
    const QString path = QFileDialog::getSaveFileName(context, QString(), suggestedName);
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}
