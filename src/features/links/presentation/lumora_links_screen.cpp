/*
 * Shows the links page editor and keeps it in step with one LumoraLinksEditorState. Taps on the
 * navigation, the tabs and Save go to the state; its changed signal leads to refresh(), which
 * updates the header, the intro card and the navigation and then shows either the spinner or the
 * current section. The state must exist before build(), and build() must come before the signal is
 * connected, because refresh() uses the widgets it creates. A language change rebuilds the widgets
 * under _root while the state and its connection stay.
 */
#include "features/links/presentation/lumora_links_screen.h"

#include "features/settings/presentation/rows/settings_selectable_text.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "features/links/presentation/lumora_links_pieces.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/controls/lumora_page_actions.h"
#include "ui/design_system/controls/lumora_page_shell.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_segmented_control.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "features/links/application/lumora_links_editor_state.h"
#include "features/links/data/lumora_links_draft_store.h"
#include "features/links/presentation/lumora_links_appearance_section.h"
#include "features/links/presentation/lumora_links_blocks_section.h"
#include "features/links/presentation/lumora_links_profile_section.h"

#include <QFileDialog>
#include <QtMath>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The switch has no default, so the last return serves a value outside the four named ones, with
// the user icon.
const char *linksSectionIcon(LumoraLinksSection section)
{
    switch (section) {
    case LumoraLinksSection::profile:
        return "assets/svg/user.svg";
    case LumoraLinksSection::blocks:
        return "assets/svg/layers.svg";
    case LumoraLinksSection::appearance:
        return "assets/svg/palette.svg";
    case LumoraLinksSection::settings:
        return "assets/svg/settings.svg";
    }
    return "assets/svg/user.svg";
}

QString linksSectionLabel(const LumoraLinksViewContext &context, LumoraLinksSection section)
{
    return context.translator.text(QStringLiteral("lumora_links.sections.") + toName(section));
}

// One row of the section navigation: icon and label; the shown section has
// a 12 % tint of the primary colour, a primary icon and a bold label.
class LinksNavigationRow final : public LumoraLinksTile {
public:
    LinksNavigationRow(LumoraThemeScope &theme, LumoraLinksSection section, QString label,
                       std::function<void()> onTap)
        : LumoraLinksTile(theme, std::move(onTap)), _section(section), _label(std::move(label))
    {
        setFixedHeight(40);
        // The label is painted, not held in a child widget, so assistive technology learns it from
        // this name; it is also complete where the painted text is cut short.
        setAccessibleName(_label);
    }

    LumoraLinksSection section() const { return _section; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const LumoraTheme &theme = themeScope().theme();
        const QColor primary = theme.accent();
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        if (isSelected()) {
            QColor tint = primary;
            tint.setAlphaF(0.12f);
            painter.fillPath(shape, tint);
        } else if (isHovered()) {
            painter.fillPath(shape, theme.palette().surfaceHover);
        }
        const QColor iconColor = isSelected() ? primary : theme.palette().textMuted;
        paintLumoraIcon(painter, QRectF(12, (height() - 18) / 2.0, 18, 18), QString::fromLatin1(linksSectionIcon(_section)),
                        iconColor);
        const LumoraTextStyle style = theme.textTheme().bodyMedium.withWeight(isSelected() ? 700 : 500);
        painter.setFont(style.font(QStringList{theme.fontFamily()}));
        painter.setPen(theme.palette().textPrimary);
        // The text starts at 42, 12 px after the icon, and ends 8 px before the right edge: a 200
        // px row leaves 150 px. The metrics come from the painter after setFont, so the cut fits
        // the bold label too.
        painter.drawText(QRectF(42, 0, width() - 50, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(_label, Qt::ElideRight, width() - 50));
    }

private:
    LumoraLinksSection _section;
    QString _label;
};

} // namespace

QCoro::Task<std::optional<QString>> lumoraLinksPickImageWithDialog(QWidget *parent)
{
    // The call returns once the dialog is closed, so the coroutine has nothing to await.
    // Cancelling gives an empty string, which becomes no value.
    const QString file = QFileDialog::getOpenFileName(parent, QString(), QString(),
                                                      QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.gif)"));
    co_return file.isEmpty() ? std::nullopt : std::optional<QString>(file);
}

LumoraLinksScreen::LumoraLinksScreen(LumoraLinksViewContext context, const QString &userId,
                                     const QString &supportFolder, LumoraLinksPlatformSource *platforms,
                                     LumoraLinksSettings settings,
                                     std::function<std::shared_ptr<LumoraLinksDraftStore>()> makeStore, QWidget *parent)
    : QWidget(parent), _context(std::move(context))
{
    Clock &clock = _context.clock;
    // The hooks refer to the translator and toasts themselves, which must outlive the state. The
    // key goes to the translator unchanged, so unlike context.text() it needs its full prefix.
    LumoraLinksEditorHooks hooks{
        [&translator = _context.translator](const QString &key) { return translator.text(key); },
        [&toasts = _context.toasts](const QString &text) { toasts.error(text); },
        [&toasts = _context.toasts](const QString &text) { toasts.info(text); }};
    // The default factory copies the user id and folder, since it may run after the constructor's
    // arguments are gone, and makes a new store at each call. The clock is held by reference.
    if (!makeStore)
        makeStore = [userId, supportFolder, &clock] {
            return std::make_shared<LumoraLinksDraftStore>(userId, supportFolder, clock);
        };
    _state = new LumoraLinksEditorState(std::move(makeStore), clock, platforms, std::move(settings), std::move(hooks), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
    // Connected after build(), and before start() so that a change reported while starting reaches
    // the screen.
    connect(_state, &LumoraLinksEditorState::changed, this, [this] { refresh(); });
    _state->start();
}

// The state is a child of the screen, so it still exists here; QWidget's destructor deletes it
// afterwards.
LumoraLinksScreen::~LumoraLinksScreen() { _state->dispose(); }

QCoro::Task<void> LumoraLinksScreen::flush() { return _state->flush(); }

void LumoraLinksScreen::build()
{
    LumoraThemeScope &theme = _context.theme;
    _root = new QWidget;
    auto *row = new QHBoxLayout(_root);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // updateLayout() hides this holder rather than the card, so its margins vanish too and the
    // page gets the whole width.
    _navigationHolder = new QWidget;
    auto *navigationLayout = new QVBoxLayout(_navigationHolder);
    navigationLayout->setContentsMargins(20, 20, 0, 24);
    _navigation = buildNavigation();
    navigationLayout->addWidget(_navigation);
    row->addWidget(_navigationHolder);

    _tabs = new LumoraSegmentedControl(theme);
    QList<LumoraSegment> segments;
    for (LumoraLinksSection section : enumValues<LumoraLinksSection>())
        segments.append({linksSectionLabel(_context, section), QVariant::fromValue(static_cast<int>(section))});
    _tabs->setSegments(segments);
    connect(_tabs, &LumoraSegmentedControl::changed, this,
            [this](const QVariant &value) { _state->setSection(static_cast<LumoraLinksSection>(value.toInt())); });

    _save = new LumoraButton(theme, _context.text("save"), LumoraButtonVariant::secondary, LumoraButtonSize::small);
    _save->setLeadingIcon(QStringLiteral("assets/svg/save.svg"));
    connect(_save, &LumoraButton::clicked, this, [this] { _state->save(); });
    auto *localOnly = new LumoraChip(theme, _context.text("localOnly"), LumoraChipTone::neutral);
    localOnly->setIcon(QStringLiteral("assets/svg/storage.svg"));

    auto *body = new QWidget;
    // refresh() picks the page by index, so the order of adding counts: 0 is the spinner, 1 the
    // scroll area.
    _body = new QStackedLayout(body);
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    _spinner = new LumoraSpinner(theme, 24);
    spinnerLayout->addWidget(_spinner, 0, Qt::AlignCenter);
    _body->addWidget(spinnerPage);

    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 24);
    contentLayout->setSpacing(16);
    contentLayout->addWidget(buildIntroCard());
    // A layout of its own lets showSection() swap the section while the intro card above and the
    // stretch below stay in place.
    _sectionHolder = new QVBoxLayout;
    _sectionHolder->setContentsMargins(0, 0, 0, 0);
    contentLayout->addLayout(_sectionHolder);
    contentLayout->addStretch(1);
    content->setMaximumWidth(1040);
    auto *centred = new QWidget;
    auto *centredLayout = new QHBoxLayout(centred);
    centredLayout->setContentsMargins(0, 0, 0, 0);
    // The column takes the width up to 1040 px and stays centred beyond it.
    centredLayout->addStretch(1);
    // At 1440 px the content stops at 1040 and each stretch gets 200; below 1040 px the factor
    // 1000 against 1 and 1 leaves the sides almost nothing.
    centredLayout->addWidget(content, 1000);
    centredLayout->addStretch(1);
    _scroll = newLumoraScrollArea(theme, centred, true, nullptr);
    _body->addWidget(_scroll);

    LumoraPageShell::Options options;
    options.title = QStringLiteral("LumoraLinks");
    options.description = _context.text("subtitle");
    options.icon = QStringLiteral("assets/svg/link.svg");
    options.headerTrailing = new LumoraPageActions({localOnly, _save});
    options.topNavigation = _tabs;
    options.body = body;
    options.scrollable = false;
    _page = new LumoraPageShell(theme, std::move(options));
    row->addWidget(_page, 1);
    layout()->addWidget(_root);

    // No section has the number -1, so the refresh() below builds a new section view once loading
    // is over. updateLayout() is called by hand because a rebuild at the same size brings the
    // screen no resize event.
    _shownSection = -1;
    updateLayout();
    refresh();
}

QWidget *LumoraLinksScreen::buildNavigation()
{
    LumoraThemeScope &theme = _context.theme;
    auto *card = new LumoraCard(theme);
    card->setFixedWidth(208);
    auto *inside = new QWidget;
    auto *column = new QVBoxLayout(inside);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *heading = new LumoraText(theme, _context.text("editor").toUpper(),
                                   [](const LumoraTextTheme &t) { return t.labelSmall.withWeight(700); },
                                   LumoraTextColor::muted);
    column->addWidget(heading);
    column->addSpacing(8);
    _navigationRows.clear();
    for (LumoraLinksSection section : enumValues<LumoraLinksSection>()) {
        auto *navigationRow = new LinksNavigationRow(theme, section, linksSectionLabel(_context, section),
                                                     [this, section] { _state->setSection(section); });
        // The list holds plain QWidget pointers, as the row class is local to this file; refresh()
        // casts them back, so nothing else may be added.
        _navigationRows << navigationRow;
        column->addWidget(navigationRow);
    }
    column->addStretch(1);
    LumoraText *footer = LumoraLinksPieces::muted(theme, _context.text("localNoteShort"));
    column->addWidget(footer);
    card->setContent(inside);
    // The card has a fixed width, so the foot's wrapped height is known.
    const QMarginsF padding = card->padding();
    // With 16 px of padding on each side, for example, the text would be measured at 208 - 32 =
    // 176 px. Rounding the padding up never makes the measured width larger than the real one, so
    // the height is not taken too small.
    footer->setFixedHeight(footer->heightForWidth(208 - qCeil(padding.left() + padding.right())));
    return card;
}

QWidget *LumoraLinksScreen::buildIntroCard()
{
    LumoraThemeScope &theme = _context.theme;
    auto *card = new LumoraCard(theme);
    card->setAccentStripe(true);
    auto *inside = new QWidget;
    auto *row = new QHBoxLayout(inside);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new LumoraIconTile(theme, QStringLiteral("assets/svg/link.svg"), 52, 24));
    auto *texts = new QWidget;
    auto *textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(4);
    _name = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.titleMedium.withWeight(700); },
                           LumoraTextColor::primary);
    // An explicit minimum replaces the label's own minimum size hint in the layout, so a long name
    // cannot force the card wider.
    _name->setMinimumWidth(1);
    // Selectable: the streamer copies the page address from here.
    _address = new SettingsSelectableText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                                          LumoraTextColor::muted);
    _address->setObjectName(QStringLiteral("pageAddress"));
    _address->setMinimumWidth(1);
    textColumn->addWidget(_name);
    textColumn->addWidget(_address);
    row->addWidget(texts, 1);
    _status = new LumoraChip(theme, _context.text("draft"), LumoraChipTone::neutral);
    row->addWidget(_status, 0, Qt::AlignVCenter);
    card->setContent(inside);
    return card;
}

QString LumoraLinksScreen::shownName() const { return _name->text(); }
QString LumoraLinksScreen::shownAddress() const { return _address->text(); }

void LumoraLinksScreen::showSection()
{
    const LumoraLinksSection section = _state->section();
    // The same section is refreshed in place, which keeps its view and the scroll position. A new
    // view is built when the number differs or the QPointer is null.
    if (_shownSection == static_cast<int>(section) && _sectionView) {
        _sectionView->refresh();
        return;
    }
    if (_sectionView) {
        // hide() takes the old view off the page at once; deleteLater() lets a handler still
        // running inside it finish before it is destroyed.
        _sectionView->hide();
        _sectionView->deleteLater();
    }
    switch (section) {
    case LumoraLinksSection::profile:
        _sectionView = new LumoraLinksProfileSection(_context, *_state);
        break;
    case LumoraLinksSection::blocks:
        _sectionView = new LumoraLinksBlocksSection(_context, *_state);
        break;
    case LumoraLinksSection::appearance:
        _sectionView = new LumoraLinksAppearanceSection(_context, *_state);
        break;
    case LumoraLinksSection::settings:
        _sectionView = new LumoraLinksSettingsSection(_context, *_state);
        break;
    }
    _sectionHolder->addWidget(_sectionView);
    _shownSection = static_cast<int>(section);
    // Reached only with a newly built view, so a refresh after an edit does not jump to the top.
    _scroll->verticalScrollBar()->setValue(0);
}

void LumoraLinksScreen::refresh()
{
    const LumoraLinksDraft &draft = _state->draft();
    _save->setLabel(_context.text(_state->isSaving() ? "saving" : "save"));
    // Save is offered only for unsaved changes with no save running: a clean draft and a running
    // save both disable it.
    _save->setEnabled(_state->isDirty() && !_state->isSaving());
    _status->setLabel(_context.text(_state->isDirty() ? "unsaved" : "draft"));
    _status->setTone(_state->isDirty() ? LumoraChipTone::warning : LumoraChipTone::neutral);
    _name->setText(draft.displayName.isEmpty() ? _context.text("yourPage") : draft.displayName);
    const QString slug = draft.slug.trimmed();
    _address->setText(slug.isEmpty() ? _context.text("addressPlaceholder")
                                     : _state->settings().linksDomain + QLatin1Char('/') + slug);
    // Both navigations are updated though one is hidden, so the right section is marked when a
    // resize swaps them.
    _tabs->setValue(static_cast<int>(_state->section()));
    for (QWidget *navigationRow : _navigationRows) {
        auto *typed = static_cast<LinksNavigationRow *>(navigationRow);
        typed->setSelected(typed->section() == _state->section());
    }
    // While loading, no section view is built; the header and card above are already up to date.
    if (_state->isLoading()) {
        _body->setCurrentIndex(0);
        return;
    }
    _body->setCurrentIndex(1);
    showSection();
}

void LumoraLinksScreen::retranslate()
{
    QWidget *old = _root;
    _navigationRows.clear();
    // The old view lives until its deferred deletion, so the QPointer would not clear by itself.
    // The state keeps the current section, so build() shows the same one again.
    _sectionView = nullptr;
    layout()->removeWidget(old);
    old->hide();
    old->deleteLater();
    build();
}

void LumoraLinksScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateLayout();
}

void LumoraLinksScreen::updateLayout()
{
    // At 860 px the navigation card shows, at 859 px the tabs; exactly one of them is switched on.
    _wide = width() >= wideLayoutWidth;
    _navigationHolder->setVisible(_wide);
    _tabs->setVisible(!_wide);
}
