/*
 * Lets the user search the font families, look at a sample of each and choose one. open() builds
 * the picker, puts it in a dialog route and starts load(), which waits for the catalog and then
 * fills the family list. From then on search edits and clicks all end in refresh(), which derives
 * the visible rows, the status text, the page shown and the state of the use button from the
 * picker's fields. The selection lives in the picker rather than in the list view, and the tiles
 * ask for it through a callback as they paint. The choice leaves through the route's result, which
 * show() turns into an optional family.
 */
#include "ui/design_system/controls/lumora_font_picker_dialog.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_scroll_bar_style.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/fonts/lumora_font_catalog.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QFontMetricsF>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QStackedLayout>
#include <QStringListModel>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The margin is applied above and below a tile, so the boxes of two neighbouring rows stand 4
// apart; the padding applies on all four sides inside the box.
constexpr int tileMargin = 2;
constexpr int tilePadding = 12;
} // namespace

// ---- Search field ------------------------------------------------------------

LumoraFontSearchField::LumoraFontSearchField(LumoraThemeScope &theme, const QString &placeholder, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _input = new LumoraInput(theme, 1, this);
    _input->setPlaceholder(placeholder);
    _input->setLeadingIcon(QStringLiteral("assets/svg/search.svg"));
    _input->setHorizontalPadding(12);
    _input->setTrailingIconTappable(true, theme.kitTexts().clear());
    layout->addWidget(_input);
    connect(_input, &LumoraInput::edited, this, [this](const QString &text) {
        _input->setTrailingIcon(text.isEmpty() ? QString() : QStringLiteral("assets/svg/close.svg"));
        emit changed(text);
    });
    // Clearing empties the input, drops the close icon and reports the empty text, so a listener
    // filters again just as after typing.
    connect(_input, &LumoraInput::trailingIconTapped, this, [this] {
        _input->setText(QString());
        _input->setTrailingIcon(QString());
        emit changed(QString());
    });
}

QString LumoraFontSearchField::text() const
{
    return _input->text();
}

void LumoraFontSearchField::focusSearch()
{
    _input->editor()->setFocus(Qt::OtherFocusReason);
}

// ---- Option tile ---------------------------------------------------------------

LumoraFontOptionTile::LumoraFontOptionTile(LumoraThemeScope &theme, std::function<bool(const QString &)> isSelected,
                                           QObject *parent)
    : QStyledItemDelegate(parent), _theme(theme), _isSelected(std::move(isSelected))
{
}

QSize LumoraFontOptionTile::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const LumoraTextTheme &text = _theme.textTheme();
    // Two text lines with a gap of 4, plus padding and margin on both sides. With line heights of
    // 16 and 24 this is 16 + 4 + 24 + 24 + 4 = 72. It must not depend on the index, because the
    // list is set to uniform item sizes; paint() places the lines by the same numbers.
    const qreal inner = text.labelSmall.lineHeight() + 4 + text.titleMedium.lineHeight();
    return QSize(option.rect.width(), static_cast<int>(std::ceil(inner + 2 * tilePadding + 2 * tileMargin)));
}

void LumoraFontOptionTile::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString family = index.data(Qt::DisplayRole).toString();
    const bool selected = _isSelected(family);
    const LumoraTextTheme &text = _theme.textTheme();
    const LumoraPalette &palette = _theme.palette();
    // The view uses one painter for many rows, so the font, pen, brush and render hint set here
    // are put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(option.rect).adjusted(0, tileMargin, 0, -tileMargin);
    if (selected) {
        const qreal radius = _theme.components().popoverRadius;
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(_theme.accent(), 0.12));
        painter->drawRoundedRect(box, radius, radius);
    }
    QRectF inner = box.adjusted(tilePadding, tilePadding, -tilePadding, -tilePadding);
    if (selected) {
        paintLumoraIcon(*painter, QRectF(inner.right() - 20, inner.center().y() - 10, 20, 20),
                        QStringLiteral("assets/svg/check.svg"), _theme.accent());
        // Takes the width of the check mark and a gap of 8 off the text area, so that both the
        // name and the sample are elided before they reach the mark.
        inner.setRight(inner.right() - 20 - 8);
    }
    const QFont nameFont = _theme.font(text.labelSmall.withWeight(600));
    painter->setFont(nameFont);
    painter->setPen(selected ? _theme.accent() : palette.textMuted);
    const QRectF name(inner.left(), inner.top(), inner.width(), text.labelSmall.lineHeight());
    painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetricsF(nameFont).elidedText(family, Qt::ElideRight, name.width()));
    // The sample in the family itself.
    QFont sampleFont = _theme.font(text.titleMedium);
    // Replaces the theme's families but keeps the size and weight of the title style, so samples
    // differ by family alone.
    sampleFont.setFamilies({family});
    painter->setFont(sampleFont);
    painter->setPen(palette.textPrimary);
    const QRectF sampleRect(inner.left(), name.bottom() + 4, inner.width(), text.titleMedium.lineHeight());
    painter->drawText(sampleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetricsF(sampleFont).elidedText(QString::fromLatin1(sample), Qt::ElideRight,
                                                           sampleRect.width()));
    painter->restore();
}

// ---- Dialog --------------------------------------------------------------------

QStringList LumoraFontPickerDialog::mergeFamilies(const QStringList &catalog, const QStringList &themeFontFamilies,
                                                  const QString &currentFamily)
{
    QStringList families;
    QSet<QString> seen;
    // Keeps the first of equal names, compared exactly: "Arial" from the catalog and "arial" from
    // the theme both stay, while a second "Arial" is dropped.
    const auto add = [&](const QString &family) {
        if (!seen.contains(family)) {
            seen.insert(family);
            families.append(family);
        }
    };
    for (const QString &family : catalog)
        add(family);
    for (const QString &family : themeFontFamilies)
        add(family);
    // A blank current family adds no row. Any other is added untrimmed, so it equals the
    // preselected text and its tile shows as selected, even when the font is not installed.
    if (!currentFamily.trimmed().isEmpty())
        add(currentFamily);
    sortFontFamilies(families);
    return families;
}

LumoraFontPickerDialog::LumoraFontPickerDialog(LumoraThemeScope &theme, const QStringList &themeFontFamilies,
                                               const QString &currentFamily)
    : _theme(theme), _themeFamilies(themeFontFamilies), _currentFamily(currentFamily)
{
    // With a blank current family nothing is selected, and the use button stays disabled until a
    // row is clicked.
    if (!currentFamily.trimmed().isEmpty())
        _selected = currentFamily;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _search = new LumoraFontSearchField(
        theme, themeFontFamilies.isEmpty() ? theme.kitTexts().searchInstalledFonts() : theme.kitTexts().searchInstalledOrThemeFonts(), this);
    _search->input()->setAutofocus(true);
    column->addWidget(_search);
    column->addSpacing(12);

    auto *stackHolder = new QWidget(this);
    // refresh() picks pages by number, so the order they are added in matters: 0 is the spinner, 1
    // the empty message, 2 the list.
    _stack = new QStackedLayout(stackHolder);
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    _spinner = new LumoraSpinner(theme, 24, 2, spinnerPage);
    spinnerLayout->addWidget(_spinner, 0, Qt::AlignCenter);
    _stack->addWidget(spinnerPage);
    _empty = new LumoraText(
        theme, theme.kitTexts().noFontsFound(), [](const LumoraTextTheme &t) { return t.bodyMedium; }, LumoraTextColor::muted);
    _empty->setAlignment(Qt::AlignCenter);
    _stack->addWidget(_empty);
    _list = new QListView;
    _list->setFrameShape(QFrame::NoFrame);
    _list->setUniformItemSizes(true);
    // The view's own selection is off because the tiles draw the picker's _selected instead.
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->viewport()->setAutoFillBackground(false);
    useLumoraScrollBars(*_list, theme);
    _list->viewport()->setCursor(Qt::PointingHandCursor);
    // A click on a row leaves the keyboard focus where it is, so the user can go on typing in the
    // search field.
    _list->setFocusPolicy(Qt::NoFocus);
    _model = new QStringListModel(this);
    _list->setModel(_model);
    _list->setItemDelegate(new LumoraFontOptionTile(
        theme, [this](const QString &family) { return _selected && *_selected == family; }, _list));
    _stack->addWidget(_list);
    column->addWidget(stackHolder, 1);

    _status = new LumoraText(
        theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
    connect(_search, &LumoraFontSearchField::changed, this, &LumoraFontPickerDialog::refresh);
    connect(_list, &QListView::clicked, this, [this](const QModelIndex &index) { select(index.data().toString()); });
    connect(_list, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        select(index.data().toString());
        // _route is null until open() has set it; without a route the double click just selects.
        if (_route)
            _route->close(index.data().toString());
    });
}

LumoraDialogRoute *LumoraFontPickerDialog::open(QWidget *context, LumoraThemeScope &theme, LumoraFontCatalog &catalog,
                                                const QStringList &themeFontFamilies, const QString &currentFamily)
{
    auto *picker = new LumoraFontPickerDialog(theme, themeFontFamilies, currentFamily);
    auto *cancel = new LumoraButton(theme, theme.kitTexts().cancel(), LumoraButtonVariant::ghost, LumoraButtonSize::medium);
    auto *use = new LumoraButton(theme, theme.kitTexts().useFont(), LumoraButtonVariant::primary, LumoraButtonSize::medium);
    use->setLeadingIcon(QStringLiteral("assets/svg/check.svg"));
    // Must be set before the refresh() below, which enables or disables this button by the
    // selection.
    picker->_use = use;

    LumoraDialogOptions options;
    options.title = theme.kitTexts().chooseFont();
    options.icon = QStringLiteral("assets/svg/text.svg");
    options.maxWidth = 560;
    options.maxHeight = 720;
    options.expandContent = true;
    options.content = picker;
    options.trailing = picker->_status;
    options.actions = new LumoraDialogActions({cancel, use});
    LumoraDialogRoute *route = LumoraDialogShell::show(context, theme, std::move(options));
    // Must be set before load(), which gives up after its wait when there is no route.
    picker->_route = route;
    QObject::connect(cancel, &LumoraButton::clicked, route, [route] { route->close(std::nullopt); });
    // Closes with the selection at the time of the click, not the one the dialog opened with; with
    // nothing selected the dialog stays open.
    QObject::connect(use, &LumoraButton::clicked, route, [route, picker] {
        if (picker->_selected)
            route->close(*picker->_selected);
    });
    // Shows the loading status and the spinner first, since load() may have to wait for the
    // catalog.
    picker->refresh();
    picker->load(catalog);
    return route;
}

QCoro::Task<std::optional<QString>> LumoraFontPickerDialog::show(QWidget *context, LumoraThemeScope &theme,
                                                                  LumoraFontCatalog &catalog,
                                                                  QStringList themeFontFamilies, QString currentFamily)
{
    LumoraDialogRoute *route = open(context, theme, catalog, themeFontFamilies, currentFamily);
    // The families are taken by value because this coroutine is suspended here while the dialog is
    // open. A route that closes without a result gives none.
    const std::optional<QVariant> result = co_await route->finished();
    if (!result)
        co_return std::nullopt;
    co_return result->toString();
}

QCoro::Task<> LumoraFontPickerDialog::load(LumoraFontCatalog &catalog)
{
    // The dialog can be closed or destroyed while the catalog loads. The pointer is tested first,
    // since _route may be read only if the picker still exists.
    QPointer<LumoraFontPickerDialog> self(this);
    const QStringList installed = co_await catalog.load();
    if (!self || !_route || _route->isClosed())
        co_return;
    // The families are in place before _loading is cleared, so the refresh that follows goes from
    // the spinner straight to the rows or the empty message.
    _families = mergeFamilies(installed, _themeFamilies, _currentFamily);
    _loading = false;
    refresh();
    _search->focusSearch();
}

void LumoraFontPickerDialog::select(const QString &family)
{
    _selected = family;
    refresh();
}

QStringList LumoraFontPickerDialog::visibleFamilies() const
{
    // Matches anywhere in the name, ignoring case and outer spaces: " Ro " becomes "ro" and finds
    // both "Roboto" and "Euro". The order of _families is kept.
    const QString query = _search->text().trimmed().toLower();
    if (query.isEmpty())
        return _families;
    QStringList visible;
    for (const QString &family : _families) {
        if (family.toLower().contains(query))
            visible.append(family);
    }
    return visible;
}

QString LumoraFontPickerDialog::statusText() const
{
    // Counts the rows left after the search, not all the families.
    return _loading ? _theme.kitTexts().loading() : _theme.kitTexts().fontCount(visibleFamilies().size());
}

void LumoraFontPickerDialog::refresh()
{
    const QStringList visible = visibleFamilies();
    // Setting the list resets the model and makes the view rebuild its rows. A click changes the
    // selection but not the list, so it skips the reset.
    if (_model->stringList() != visible)
        _model->setStringList(visible);
    // The model knows nothing of the selection, so a changed one is drawn only if the repaint is
    // asked for here.
    _list->viewport()->update();
    _status->setText(statusText());
    // Loading is tested first: the family list is still empty then and would otherwise show the
    // message for no matches.
    if (_loading)
        _stack->setCurrentIndex(0);
    else
        _stack->setCurrentIndex(visible.isEmpty() ? 1 : 2);
    if (_use)
        _use->setEnabled(_selected.has_value());
}

#include "moc_lumora_font_picker_dialog.cpp"
