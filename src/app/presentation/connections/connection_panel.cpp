/*
 * Builds and refreshes the inside of a connection card: header, pills, notices and action row.
 * setContent() compares new content with the content on show; if both draw alike it just swaps the
 * data, otherwise it builds a new widget tree and retires the old one. Button handlers read the
 * stored content when pressed, which is what makes the swap sufficient. The notice, section and
 * dialog helpers share one concern, text that wraps, so their heights are computed from the width
 * they are given.
 */
#include "app/presentation/connections/connection_panel.h"

#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_dialog_surface.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "app/presentation/shell_context.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The four-iterator form of std::equal also compares the lengths, so lists of different size are
// unlike and nothing is read past the shorter one. Order counts: the same pills in another order
// cause a redraw.
bool connectionPillsAlike(const QList<ConnectionPill> &a, const QList<ConnectionPill> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ConnectionPill &x, const ConnectionPill &y) {
        return x.label == y.label && x.tone == y.tone && x.icon == y.icon;
    });
}

// Whether two contents draw the same card: the same texts, tones, icons and
// which actions are offered (the actions themselves may be new closures).
bool connectionContentDrawnAlike(const ConnectionPanelContent &a, const ConnectionPanelContent &b)
{
    const auto sameNotices = std::equal(
        a.notices.begin(), a.notices.end(), b.notices.begin(), b.notices.end(),
        [](const ConnectionNoticeContent &x, const ConnectionNoticeContent &y) {
            return x.message == y.message && x.icon == y.icon && x.tone == y.tone;
        });
    const auto sameMenu = std::equal(
        a.menu.begin(), a.menu.end(), b.menu.begin(), b.menu.end(),
        [](const LumoraActionMenuItem &x, const LumoraActionMenuItem &y) {
            // Closures cannot be compared, but whether one is present can, and that decides if the
            // entry is greyed out.
            return x.label == y.label && x.icon == y.icon && bool(x.onSelected) == bool(y.onSelected) &&
                   x.destructive == y.destructive && x.dividerBefore == y.dividerBefore;
        });
    // Presence is compared first, so b's chip is dereferenced only when both have one. Wrapping
    // the chips in one-element lists reuses the pill comparison.
    const auto sameTitleChip = a.titleChip.has_value() == b.titleChip.has_value() &&
                               (!a.titleChip || connectionPillsAlike({*a.titleChip}, {*b.titleChip}));
    // A field added to the content that changes the drawing must be added here too, or the card
    // keeps its old look until something else differs. The details themselves are left out because
    // they are read when the button is pressed; just the button's presence counts.
    return a.title == b.title && a.subtitle == b.subtitle && a.subtitleIsName == b.subtitleIsName &&
           a.icon == b.icon && a.accent == b.accent && a.statusLabel == b.statusLabel &&
           a.statusTone == b.statusTone && a.action.label == b.action.label && a.action.icon == b.action.icon &&
           a.action.variant == b.action.variant && a.action.enabled == b.action.enabled &&
           bool(a.action.onPressed) == bool(b.action.onPressed) && connectionPillsAlike(a.pills, b.pills) &&
           sameNotices && sameMenu && a.showsDetailsButton() == b.showsDetailsButton() && sameTitleChip;
}

constexpr int connectionPillRowHeight = 40;
constexpr int connectionBrandTileSize = 48;
// messageWidth(), heightForWidth() and resizeEvent() all use these measures and must agree, or the
// message gets a height that belongs to another width.
constexpr int connectionNoticePadding = 10;
constexpr int connectionNoticeVerticalPadding = 8;
constexpr int connectionNoticeIconSize = 16;
constexpr int connectionNoticeGap = 8;

// The 48 px header tile and the platform's icon, both in the brand colour
// (the packaged platform icons are single-colour shapes).
class ConnectionBrandTile final : public QWidget {
public:
    ConnectionBrandTile(LumoraThemeScope &theme, QString icon, QColor accent, QWidget *parent)
        : QWidget(parent), _theme(theme), _icon(std::move(icon)), _accent(std::move(accent))
    {
        setFixedSize(connectionBrandTileSize, connectionBrandTileSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal radius = _theme.theme().components().tileRadius;
        // A 1 px pen is centred on its path, so the frame is inset by half a pixel to stay sharp
        // and inside the widget: for 48 px it runs from 0.5 to 47.5.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(withAlpha(_accent, 0.24), 1));
        painter.setBrush(withAlpha(_accent, 0.14));
        painter.drawRoundedRect(frame, radius, radius);
        // Centred in the tile: (48 - 24) / 2 leaves 12 px on each side.
        const qreal iconSize = 24;
        paintLumoraIcon(painter,
                        QRectF((width() - iconSize) / 2, (height() - iconSize) / 2, iconSize, iconSize), _icon,
                        _accent);
    }

private:
    LumoraThemeScope &_theme;
    QString _icon;
    QColor _accent;
};

// A scroll area that reports the height its content needs at a given width, so the surrounding
// layout can size it to wrapped text instead of to a general size hint.
class ConnectionDialogScroll final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        QWidget *content = widget();
        if (!content)
            return 0;
        // Content whose layout depends on the width is measured at that width; other content falls
        // back to its size hint, which ignores the width.
        if (QLayout *layout = content->layout(); layout && layout->hasHeightForWidth())
            return layout->totalHeightForWidth(width);
        return content->sizeHint().height();
    }
};

// Uses the chips' own colour function, so a notice and a chip of the same tone match.
QColor connectionToneColor(LumoraThemeScope &theme, LumoraChipTone tone)
{
    return lumoraChipToneColor(tone, theme.theme());
}

} // namespace

// The tone is copied into the lambdas, which run again on later theme changes. The message gets
// its colour through such a function, while the icon holds a fixed colour.
ConnectionNotice::ConnectionNotice(LumoraThemeScope &theme, ConnectionNoticeContent content, QWidget *parent)
    : QWidget(parent), _theme(theme), _content(std::move(content))
{
    const LumoraChipTone tone = _content.tone;
    _icon = new LumoraSvgIcon(_content.icon, 16, connectionToneColor(theme, tone), this);
    _message = new LumoraText(
        theme, _content.message, [](const LumoraTextTheme &t) { return t.bodySmall; },
        [tone](const LumoraTheme &t) { return lumoraChipToneColor(tone, t); }, this);
    _message->setWrap(true);
    _message->setObjectName(QStringLiteral("noticeMessage"));
    // Not fixed: a column layout gives the notice its height for the width it
    // finally has, which a size hint taken at another width would undercut.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The icon needs its new colour set by hand. The geometry is announced again because a theme
    // can change the text's size, and update() repaints the frame, whose colours are read in
    // paintEvent().
    connect(&theme, &LumoraThemeScope::changed, this, [this, tone] {
        _icon->setColor(connectionToneColor(_theme, tone));
        updateGeometry();
        update();
    });
}

// Placed by hand: the wrapped message must get the height of all its lines,
// which a row layout does not give a fixed-height text.
int ConnectionNotice::messageWidth(int width) const
{
    // Two paddings, the icon and the gap take 20 + 16 + 8 = 44 px, so a 200 px notice leaves 156
    // px for text. Below 44 px the result is held at 0 rather than going negative.
    return std::max(0, width - connectionNoticePadding * 2 - connectionNoticeIconSize - connectionNoticeGap);
}

int ConnectionNotice::heightForWidth(int width) const
{
    // The icon sets the least height: a message of up to 16 px gives 16 + 16 = 32 px in all, one
    // of 36 px gives 52.
    return std::max(connectionNoticeIconSize, _message->heightForWidth(messageWidth(width)))
           + connectionNoticeVerticalPadding * 2;
}

QSize ConnectionNotice::sizeHint() const
{
    // A width under 200 is raised to 200, so a notice that has not been laid out yet does not ask
    // for the height of text wrapped into a very narrow column.
    const int width = std::max(this->width(), 200);
    return QSize(width, heightForWidth(width));
}

void ConnectionNotice::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The same width that heightForWidth() measured with, so the text breaks into the lines its
    // height was reckoned for.
    const int textWidth = messageWidth(width());
    // One pixel lower than the text's top, at y = 9 against 8.
    _icon->setGeometry(connectionNoticePadding, connectionNoticeVerticalPadding + 1, connectionNoticeIconSize,
                       connectionNoticeIconSize);
    // The text starts at x = 10 + 16 + 8 = 34.
    _message->setGeometry(connectionNoticePadding + connectionNoticeIconSize + connectionNoticeGap,
                          connectionNoticeVerticalPadding, textWidth, _message->heightForWidth(textWidth));
}

void ConnectionNotice::paintEvent(QPaintEvent *)
{
    // Looked up at each paint, so a repaint is enough to follow a theme change.
    const QColor color = connectionToneColor(_theme, _content.tone);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withAlpha(color, 0.28), 1));
    painter.setBrush(withAlpha(color, 0.08));
    const qreal radius = _theme.theme().components().tileRadius;
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// The section takes over the content widget, which may be null; then just the header is shown. A
// missing subtitle adds no label at all.
ConnectionSection::ConnectionSection(LumoraThemeScope &theme, QWidget *content, const QString &title,
                                     const std::optional<QString> &subtitle, const QString &icon, QWidget *parent)
    : QWidget(parent), _theme(theme), _title(title)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 14);
    layout->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *iconWidget = new LumoraSvgIcon(icon, 18, theme.theme().accent(), this);
    // The icon itself is the context object, so the connection ends with it and the lambda cannot
    // run on a deleted icon.
    connect(&theme, &LumoraThemeScope::changed, iconWidget,
            [iconWidget, &theme] { iconWidget->setColor(theme.theme().accent()); });
    header->addWidget(iconWidget, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new LumoraText(
        theme, title, [](const LumoraTextTheme &t) { return t.titleSmall; }, LumoraTextColor::primary, this));
    if (subtitle) {
        auto *sub = new LumoraText(
            theme, *subtitle, [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted, this);
        letConnectionTextWrap(sub);
        titles->addWidget(sub);
    }
    header->addLayout(titles, 1);
    layout->addLayout(header);
    if (content) {
        // From here on the section owns the content and deletes it with itself.
        content->setParent(this);
        layout->addWidget(content);
    }
    // QWidget::update has several overloads, so the one without arguments has to be picked
    // explicitly. Border and fill are read in paintEvent().
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

void ConnectionSection::paintEvent(QPaintEvent *)
{
    const LumoraPalette &palette = _theme.theme().palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.border, 1));
    painter.setBrush(withAlpha(palette.surfaceHover, 0.5));
    const qreal radius = _theme.theme().components().tileRadius;
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// Returned without a parent: the caller must hand it to a widget or dialog that takes ownership.
QWidget *newConnectionDialogScroll(LumoraThemeScope &theme, QWidget *content)
{
    auto *scroll = new ConnectionDialogScroll;
    setUpLumoraScrollArea(*scroll, theme, content, true);
    return scroll;
}

void letConnectionTextWrap(LumoraText *text)
{
    // Wrapping alone is not enough for the layouts. By default a QWidget reports that its height
    // depends on its width through the size policy, so the flag is set there, and the vertical
    // policy must not be Fixed.
    text->setWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    text->setSizePolicy(policy);
}

LumoraChip *newConnectionPill(LumoraThemeScope &theme, const ConnectionPill &pill, QWidget *parent)
{
    auto *chip = new LumoraChip(theme, pill.label, pill.tone, parent);
    if (!pill.icon.isEmpty())
        chip->setIcon(pill.icon);
    return chip;
}

// The chips are made direct children of the row, which pillChips() relies on to find them again.
QWidget *newConnectionPillRow(LumoraThemeScope &theme, const QList<ConnectionPill> &pills, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new LumoraWrapLayout(Qt::AlignLeft, 6, 6, row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const ConnectionPill &pill : pills)
        layout->addWidget(newConnectionPill(theme, pill, row));
    return row;
}

// The card stays empty until the first setContent(); the accessors for pills and notices return
// empty lists until then.
ConnectionPanel::ConnectionPanel(const ShellContext &context, QWidget *parent)
    : QWidget(parent), _context(context), _card(new LumoraCard(context.theme, this))
{
    // Tighter than the theme's card padding: most cards fit the grid's
    // 214 px row with their notices.
    _card->setPadding(QMarginsF(16, 14, 16, 14));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_card);
}

void ConnectionPanel::setContent(ConnectionPanelContent content)
{
    // The facade changes many times a second while chat flows; a card that
    // draws the same keeps its widgets, so an open menu stays open. The new
    // closures replace the old ones (the buttons read _content when pressed).
    if (_inside && connectionContentDrawnAlike(_content, content)) {
        _content = std::move(content);
        // An open menu keeps the entries it was opened with. The next call that finds it closed
        // gives it the current ones.
        if (_menuButton && !_menuButton->isMenuOpen())
            _menuButton->setItems(_content.menu);
        return;
    }
    // Must come before buildInside(), which reads everything from _content.
    _content = std::move(content);
    if (_inside) {
        // Hidden at once, but deleted later: this call can come from the click handler of a button
        // inside the old tree, and deleting that button while it is still emitting its signal
        // would crash.
        _inside->hide();
        _inside->deleteLater();
    }
    _inside = buildInside();
    _card->setContent(_inside);
}

// Builds the whole tree from _content and points the widget members at the new parts. Those that
// are optional are reset to null first, because their old values point into the tree about to be
// deleted.
QWidget *ConnectionPanel::buildInside()
{
    LumoraThemeScope &theme = _context.theme;
    // Has no parent yet; setContent() passes it to the card.
    auto *inside = new QWidget;
    auto *column = new QVBoxLayout(inside);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new ConnectionBrandTile(theme, _content.icon, _content.accent, inside), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *title = new LumoraText(
        theme, _content.title, [](const LumoraTextTheme &t) { return t.titleMedium; }, LumoraTextColor::primary,
        inside);
    title->setObjectName(QStringLiteral("title"));
    titleRow->addWidget(title);
    if (_content.titleChip)
        titleRow->addWidget(newConnectionPill(theme, *_content.titleChip, inside));
    // Takes the spare width, so the title and its chip stay together on the left.
    titleRow->addStretch(1);
    titles->addLayout(titleRow);
    auto *subtitle = new LumoraText(
        theme, _content.subtitle, [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted,
        inside);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    // A description wraps, not cut: the notices below give up the room a
    // second line takes. An account's name is never broken inside a word:
    // it keeps one line, ends on an ellipsis when the card is narrow, and
    // shows whole in its tooltip.
    subtitle->setMinimumWidth(0);
    titles->addWidget(subtitle);
    if (_content.subtitleIsName) {
        // The label has to receive mouse events itself, or hovering over it would not bring up the
        // tooltip.
        subtitle->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        subtitle->setToolTip(_content.subtitle);
        // With Ignored the layout disregards the text's own width and may make the label narrower
        // than the name; otherwise a long name would widen the card.
        subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        titles->addStretch(1); // the name's one line sits under the title, as a description's first does
    } else {
        subtitle->setWrap(true);
        // The width is ignored here as well, while the height stays flexible so that wrapped lines
        // get room.
        subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    header->addLayout(titles, 1);
    _statusChip = new LumoraChip(theme, _content.statusLabel, _content.statusTone, inside);
    header->addWidget(_statusChip, 0, Qt::AlignTop);
    _menuButton = nullptr;
    // Without entries there is no menu button, and _menuButton stays null, which setContent()
    // checks.
    if (!_content.menu.isEmpty()) {
        const QString tooltip =
            _context.text("ui.connectionActions", {{QStringLiteral("title"), _content.title}});
        _menuButton = new LumoraActionMenuButton(theme, _content.menu, tooltip, inside);
        header->addWidget(_menuButton, 0, Qt::AlignTop);
    }
    column->addLayout(header);

    // The pills wrap onto as many rows as they need; one row's room is kept
    // when there are none, so the cards of a grid row line up.
    _pillRow = newConnectionPillRow(theme, _content.pills, inside);
    QSizePolicy pillPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets the column ask for the row's height at its real width: a second row of chips makes it
    // taller, while the minimum below keeps 40 px even for an empty list.
    pillPolicy.setHeightForWidth(true);
    _pillRow->setSizePolicy(pillPolicy);
    _pillRow->setMinimumHeight(connectionPillRowHeight);
    column->addWidget(_pillRow);

    // The notices at their full height: the card grows with them (the grid
    // gives each row the height of its tallest card), nothing is cut or
    // hidden behind the action row.
    auto *notices = new QWidget(inside);
    auto *noticeLayout = new QVBoxLayout(notices);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    noticeLayout->setSpacing(6);
    for (const ConnectionNoticeContent &notice : _content.notices)
        noticeLayout->addWidget(new ConnectionNotice(theme, notice, notices));
    _noticeList = notices;
    // A hidden widget is skipped by the column, so an empty list costs neither height nor the 6 px
    // spacing.
    notices->setVisible(!_content.notices.isEmpty());
    column->addWidget(notices);
    // Spare height goes here, which holds the action row at the bottom of a card that is taller
    // than its content.
    column->addStretch(1);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    _mainButton = new LumoraButton(theme, _content.action.label, _content.action.variant, LumoraButtonSize::small,
                                   inside);
    _mainButton->setObjectName(QStringLiteral("mainAction"));
    _mainButton->setLeadingIcon(_content.action.icon);
    _mainButton->setExpand(true);
    // Both are needed: content that says enabled but brings no handler still gives a disabled
    // button. The comparison in connectionContentDrawnAlike() covers both, so a change of either
    // rebuilds the button.
    _mainButton->setEnabled(_content.action.enabled && static_cast<bool>(_content.action.onPressed));
    connect(_mainButton, &LumoraButton::clicked, this, [this] {
        // Copied: the handler may rebuild this panel and replace _content.
        const std::function<void()> pressed = _content.action.onPressed;
        if (pressed)
            pressed();
    });
    actions->addWidget(_mainButton, 1);
    _detailsButton = nullptr;
    // The button's presence follows the content; without it _detailsButton remains null.
    if (_content.showsDetailsButton()) {
        _detailsButton = new LumoraButton(theme, _context.text("ui.details_dc3dec"), LumoraButtonVariant::secondary,
                                          LumoraButtonSize::small, inside);
        _detailsButton->setObjectName(QStringLiteral("details"));
        _detailsButton->setLeadingIcon(QStringLiteral("assets/svg/settings.svg"));
        connect(_detailsButton, &LumoraButton::clicked, this, [this] { openDetails(); });
        actions->addWidget(_detailsButton);
    }
    column->addLayout(actions);
    return inside;
}

QList<LumoraChip *> ConnectionPanel::pillChips() const
{
    // The search stops at direct children, so chips nested deeper would not be listed.
    return _pillRow ? _pillRow->findChildren<LumoraChip *>(Qt::FindDirectChildrenOnly) : QList<LumoraChip *>();
}

QList<ConnectionNotice *> ConnectionPanel::noticeWidgets() const
{
    // Covers hidden lists too: with no notices the container exists but has no children, and the
    // result is empty.
    return _noticeList ? _noticeList->findChildren<ConnectionNotice *>(Qt::FindDirectChildrenOnly)
                       : QList<ConnectionNotice *>();
}

// A details handler takes precedence and replaces the built-in dialog. Otherwise the dialog is
// built from the blocks that details() returns, and with neither nothing happens.
void ConnectionPanel::openDetails()
{
    if (_content.detailsHandler) {
        // Copied first, since the handler may lead to setContent(), which would replace the
        // function while it is running.
        const std::function<void()> handler = _content.detailsHandler;
        handler();
        return;
    }
    if (!_content.details)
        return;
    LumoraThemeScope &theme = _context.theme;
    // Created without a parent, then passed to the scroll area, which goes into the dialog's
    // options.
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The blocks are made when the dialog opens, from the content of that moment; adding them to
    // the layout makes the body their parent. A later setContent() does not rebuild them.
    for (QWidget *block : _content.details())
        layout->addWidget(block);
    auto *tile = new LumoraIconTile(theme, _content.icon, 40, 20);
    tile->setColor(_content.accent);
    LumoraDialogOptions options;
    // Title, subtitle, icon and accent are the card's own, taken over as they stand at opening.
    options.title = _context.text("ui.connectionDetails", {{QStringLiteral("title"), _content.title}});
    options.subtitle = _content.subtitle;
    options.leading = tile;
    options.accentColor = _content.accent;
    options.content = newConnectionDialogScroll(theme, body);
    options.maxWidth = 540;
    options.maxHeight = 720;
    options.showCloseButton = true;
    _details = LumoraDialogShell::show(this, theme, std::move(options));
}

#include "moc_connection_panel.cpp"
