/*
 * Shows a links draft's blocks as draggable cards, with buttons that add blocks and an editor
 * inside the card that is expanded. Edits run in a circle: a widget's callback changes the draft
 * through the editor state, and refresh() carries the draft's values back into the widgets. Field
 * callbacks find their block by id, while a drag carries the card's index. The section keeps a key
 * of the list's shape: while the key is unchanged the cards are refreshed in place, and a
 * different key replaces them, because the constructors decide which fields exist. A rebuild finds
 * the focused field again by object name, so those names must stay stable.
 */
#include "features/links/presentation/lumora_links_blocks_section.h"

#include "ui/design_system/controls/lumora_action_menu.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_color_field.h"
#include "ui/design_system/controls/lumora_drag_grip.h"
#include "features/links/presentation/lumora_links_pieces.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_segmented_control.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_workspace_divider.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/theme/stream_platform_colors.h"
#include "features/links/application/lumora_links_editor_state.h"
#include "features/links/data/lumora_links_draft_store.h"
#include "features/links/domain/lumora_links_platforms.h"
#include "features/links/presentation/lumora_links_draft_input.h"
#include "features/links/presentation/lumora_links_media_field.h"
#include "features/links/presentation/lumora_links_view_context.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The id is what a block stores in iconId, and it is matched case-sensitively. A brand entry's id
// must also equal the platform's display label: if the two differ, the icon is still drawn but
// loses its brand colour.
struct LinksIconEntry {
    const char *id;
    const char *asset;
};

// The order here is the order of the tiles in the icon choice, since lumoraLinksIconIds() walks
// the table from the start.
constexpr LinksIconEntry linksIconTable[] = {
    {"link", "assets/svg/link.svg"},     {"YouTube", "assets/svg/youtube.svg"}, {"Twitch", "assets/svg/twitch.svg"},
    {"TikTok", "assets/svg/tiktok.svg"}, {"Kick", "assets/svg/kick.svg"},       {"donate", "assets/svg/heart.svg"},
};

QString linksTypeIcon(LumoraLinksBlockType type)
{
    switch (type) {
    case LumoraLinksBlockType::link:
        return QStringLiteral("assets/svg/link.svg");
    case LumoraLinksBlockType::text:
        return QStringLiteral("assets/svg/text.svg");
    case LumoraLinksBlockType::divider:
        return QStringLiteral("assets/svg/minus.svg");
    case LumoraLinksBlockType::image:
        return QStringLiteral("assets/svg/image.svg");
    }
    // Reached just by a value outside the four enumerators. The switch has no default, so a
    // compiler that checks enum switches can point out a newly added type here.
    return QStringLiteral("assets/svg/link.svg");
}

// The platform whose brand icon an icon id names ("YouTube"…), if any.
std::optional<StreamPlatform> linksBrandPlatform(const QString &iconId)
{
    // Goes through the platforms themselves and not the icon table, so "link" and "donate" match
    // nothing and count as non-brand icons.
    for (const StreamPlatform platform : enumValues<StreamPlatform>())
        if (iconId == displayLabel(platform))
            return platform;
    return std::nullopt;
}

// The brand icons are monochrome files: they are drawn in the platform's
// colour; the two bright ones (Kick, TikTok) a shade darker on a light page,
// where they would fade into the background.
QColor linksIconColor(const QString &iconId, const LumoraTheme &theme, const QColor &otherwise)
{
    // The caller picks the colour for icons without a brand: the tiles pass the muted text colour,
    // the cards the accent.
    const std::optional<StreamPlatform> platform = linksBrandPlatform(iconId);
    if (!platform)
        return otherwise;
    const QColor color = streamPlatformColor(*platform);
    const bool bright = *platform == StreamPlatform::kick || *platform == StreamPlatform::tiktok;
    // lightness() runs from 0 to 255, so above 128 the page counts as light. darker(130) divides
    // the colour's brightness by 1.3: a value of 208 becomes 160.
    return bright && theme.palette().background.lightness() > 128 ? color.darker(130) : color;
}

// Returns a pointer into the draft's own list, or null when no block has the id. Use it before the
// next change to the draft, which may move or remove the block.
const LumoraLinksBlock *linksFindBlock(const LumoraLinksDraft &draft, const QString &id)
{
    for (const LumoraLinksBlock &block : draft.blocks)
        if (block.id == id)
            return &block;
    return nullptr;
}

// The drag handle: pressing and dragging it drags its card.
class LinksDragHandle final : public LumoraDragGrip {
public:
    // Keeps a reference to the card, so the handle must not outlive it; as a widget inside the
    // card it is destroyed along with it. The card is still being constructed at this point, so
    // nothing may be called on it here.
    LinksDragHandle(LumoraThemeScope &theme, const QString &tooltip, LumoraLinksBlockCard &card)
        : LumoraDragGrip(theme, tooltip, 17), _card(card)
    {
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // The drag distance is measured from here, in the handle's own coordinates, the same ones
        // mouseMoveEvent() compares with.
        _pressAt = event->position().toPoint();
        LumoraDragGrip::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // A drag starts once the left button is held and the horizontal and vertical distances
        // together reach the platform's drag distance. With a distance of 10, a move of 6 across
        // and 5 down gives 11 and starts one, while 4 and 5 give 9 and do not. This keeps a
        // slightly shaky click from becoming a drag.
        LumoraDragGrip::mouseMoveEvent(event);
        if ((event->buttons() & Qt::LeftButton)
            && (event->position().toPoint() - _pressAt).manhattanLength() >= QApplication::startDragDistance())
            _card.startDrag();
    }

private:
    LumoraLinksBlockCard &_card;
    QPoint _pressAt;
};

// The title area of a card: a tap opens or closes the block's editor.
// Assistive technology reads a button named by the title and status shown.
class LinksTitleArea final : public LumoraLinksTile {
public:
    using LumoraLinksTile::LumoraLinksTile;

    LumoraAccessibleFacts accessibleFacts() const override
    {
        // Starts from the tile's facts and changes those that differ: this area opens an editor
        // and is not one choice among several. The name is read from the shown texts at the time
        // of the call, so a changed title or status needs no separate update.
        LumoraAccessibleFacts facts = LumoraLinksTile::accessibleFacts();
        facts.selectable = false;
        facts.name = lumoraShownText(*this);
        facts.leaf = true;
        return facts;
    }

protected:
    // The card's own painting shows through; hover and press change nothing here.
    void stateChanged() override {}
};

// One tile of the icon choice: 38 px, the icon, outlined in the primary
// colour when chosen.
class LinksIconTile final : public LumoraLinksTile {
public:
    LinksIconTile(LumoraThemeScope &theme, QString iconId, std::function<void()> onTap)
        : LumoraLinksTile(theme, std::move(onTap)), _iconId(std::move(iconId))
    {
        // With a fixed size the wrapping layout can place the tiles on an even grid. The icon id
        // serves as both tooltip and accessible name, as the tile draws no text.
        setFixedSize(38, 38);
        setToolTipText(_iconId);
        setAccessibleName(_iconId);
    }

    const QString &iconId() const { return _iconId; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const LumoraTheme &theme = themeScope().theme();
        // Half a pixel in from each edge, so a 1 px pen centred on the path stays inside the
        // widget and falls on whole pixels: 38 px wide gives a box from 0.5 to 37.5.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(isHovered() ? theme.palette().surfaceHover : theme.palette().surfaceRaised);
        painter.setPen(QPen(isSelected() ? theme.accent() : theme.palette().border, isSelected() ? 1.5 : 1));
        painter.drawRoundedRect(box, 9, 9);
        // The 21 px icon is centred: (38 - 21) / 2 leaves 8.5 px on each side.
        paintLumoraIcon(painter, QRectF((width() - 21) / 2.0, (height() - 21) / 2.0, 21, 21),
                        lumoraLinksIconAsset(_iconId), linksIconColor(_iconId, theme, theme.palette().textMuted));
    }

private:
    QString _iconId;
};

// Stacks a label over a widget with the given spacing and returns the column that holds both.
QWidget *linksLabelled(LumoraThemeScope &theme, const QString &label, QWidget *below, int spacing)
{
    auto *text = new LumoraText(theme, label, [](const LumoraTextTheme &t) { return t.labelMedium; },
                                LumoraTextColor::primary);
    return LumoraLinksPieces::column(spacing, {text, below});
}

} // namespace

QStringList lumoraLinksIconIds()
{
    QStringList ids;
    for (const LinksIconEntry &entry : linksIconTable)
        ids << QString::fromLatin1(entry.id);
    return ids;
}

// An id that is not in the table, the empty one included, gets the link icon, so a caller can draw
// the result without testing it.
QString lumoraLinksIconAsset(const QString &iconId)
{
    for (const LinksIconEntry &entry : linksIconTable)
        if (iconId == QLatin1String(entry.id))
            return QString::fromLatin1(entry.asset);
    return QStringLiteral("assets/svg/link.svg");
}

// Decided by the platform labels alone, so a platform with no entry in the icon table still
// answers true, though its asset would be the link icon.
bool lumoraLinksIsBrandIcon(const QString &iconId)
{
    return linksBrandPlatform(iconId).has_value();
}

// --- The block's editor ----------------------------------------------------

LumoraLinksBlockEditor::LumoraLinksBlockEditor(const LumoraLinksViewContext &context, LumoraLinksEditorState &state,
                                               const LumoraLinksBlock &block, QWidget *parent)
    : QWidget(parent), _context(context), _state(state), _blockId(block.id)
{
    // The block's type and flags at this moment decide which fields are created. The block is just
    // read here and not kept; later edits find it by id. When a flag that adds or removes a field
    // changes, the editor has to be built anew, which the section's shapeKey() detects.
    LumoraThemeScope &theme = context.theme;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    LumoraLinksDraftInput::Options titleOptions;
    titleOptions.length = 80;
    _title = new LumoraLinksDraftInput(
        theme, context.text("blockTitle"), block.title,
        [this](const QString &text) { edit([&](LumoraLinksBlock &edited) { edited.title = text; }); }, titleOptions);
    // The name joins the block id and a suffix, so a block "b1" has the field "b1-title".
    // rebuildList() uses it to give the focus back to the same field in the new editor, so it must
    // be unique within the list and the same in each build.
    _title->setObjectName(_blockId + QStringLiteral("-title"));
    layout->addWidget(_title);

    switch (block.type) {
    case LumoraLinksBlockType::link:
        layout->addWidget(buildLink(block));
        break;
    case LumoraLinksBlockType::text: {
        LumoraLinksDraftInput::Options textOptions;
        textOptions.lines = 5;
        _description = new LumoraLinksDraftInput(
            theme, context.text("textContent"), block.description,
            [this](const QString &text) { edit([&](LumoraLinksBlock &edited) { edited.description = text; }); },
            textOptions);
        _description->setObjectName(_blockId + QStringLiteral("-text"));
        layout->addWidget(_description);
        break;
    }
    case LumoraLinksBlockType::image: {
        // The setter captures a copy of the id and not the editor, so it does not depend on this
        // editor still existing when it runs. It is handed the draft to change and looks the block
        // up there.
        const QString id = _blockId;
        _image = new LumoraLinksMediaField(context, state, context.text("blockImage"), block.imageMediaId,
                                           [id](LumoraLinksDraft &draft, const QString &mediaId) {
                                               for (LumoraLinksBlock &edited : draft.blocks)
                                                   if (edited.id == id)
                                                       edited.imageMediaId = mediaId;
                                           });
        layout->addWidget(_image);
        LumoraLinksDraftInput::Options urlOptions;
        urlOptions.hint = QStringLiteral("https://…");
        _url = new LumoraLinksDraftInput(
            theme, context.text("urlOptional"), block.url,
            [this](const QString &text) { edit([&](LumoraLinksBlock &edited) { edited.url = text; }); }, urlOptions);
        _url->setObjectName(_blockId + QStringLiteral("-image-url"));
        layout->addWidget(_url);
        break;
    }
    case LumoraLinksBlockType::divider: {
        _dividerStyle = new LumoraSegmentedControl(theme);
        QList<LumoraSegment> segments;
        // The style word serves twice: as the end of the translation key, as in
        // "lumora_links.dividers.dashed", and as the value stored in the draft. Renaming one here
        // changes what drafts hold.
        for (const char *style : {"line", "dashed", "space"})
            segments.append({context.translator.text(QStringLiteral("lumora_links.dividers.") + QLatin1String(style)),
                             QString::fromLatin1(style)});
        _dividerStyle->setSegments(segments);
        _dividerStyle->setValue(block.dividerStyle);
        // Connected after the initial value is set, so filling in the control does not reach the
        // draft through this handler.
        connect(_dividerStyle, &LumoraSegmentedControl::changed, this, [this](const QVariant &value) {
            edit([&](LumoraLinksBlock &edited) { edited.dividerStyle = value.toString(); });
        });
        layout->addWidget(_dividerStyle);
        layout->addWidget(themeRows(block));
        break;
    }
    }
}

// Changes this editor's block inside one state change. The block is looked up by id in the draft
// handed over, as a pointer or index kept from construction could be out of date. If the block is
// gone, the mutation does not run.
void LumoraLinksBlockEditor::edit(const std::function<void(LumoraLinksBlock &)> &mutation)
{
    // A local copy lets the lambda work without reading a member of the editor.
    const QString id = _blockId;
    _state.change([&](LumoraLinksDraft &draft) {
        for (LumoraLinksBlock &block : draft.blocks)
            if (block.id == id) {
                mutation(block);
                break;
            }
    });
}

// Builds the "use theme" switch and, for a block with its own colour, the colour field. Flipping
// the switch does not add or remove the field here: it changes the draft, the block's shape key
// then differs, and the next section refresh rebuilds the editor with the right rows.
QWidget *LumoraLinksBlockEditor::themeRows(const LumoraLinksBlock &block)
{
    LumoraThemeScope &theme = _context.theme;
    _useTheme = new LumoraLinksSwitchRow(theme, _context.text("useTheme"), block.inheritTheme, [this](bool on) {
        edit([&](LumoraLinksBlock &edited) { edited.inheritTheme = on; });
    });
    QList<QWidget *> rows{_useTheme};
    if (!block.inheritTheme) {
        _color = new LumoraColorField(theme, _context.text("customColor"));
        _color->setValue(block.color);
        connect(_color, &LumoraColorField::changed, this,
                [this](const QString &hex) { edit([&](LumoraLinksBlock &edited) { edited.color = hex; }); });
        rows << _color;
    }
    return LumoraLinksPieces::column(10, rows);
}

// Builds the fields of a link block. A connected platform shows its address as plain text and
// always has the live badge switch; another link has an address field, and the switch only while
// its address matches a platform.
QWidget *LumoraLinksBlockEditor::buildLink(const LumoraLinksBlock &block)
{
    LumoraThemeScope &theme = _context.theme;
    QList<QWidget *> fields;
    if (block.isConnectedPlatform()) {
        _platformUrl = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                                      LumoraTextColor::primary);
        // An explicit minimum of 1 px replaces the text's own minimum width, so a long address
        // cannot force the whole card wider.
        _platformUrl->setMinimumWidth(1);
        _platformUrl->setText(block.url.isEmpty() ? _context.text("platformUrlPending") : block.url);
        _liveBadge = new LumoraLinksSwitchRow(theme, _context.text("showLiveBadge"), block.showLiveBadge, [this](bool on) {
            edit([&](LumoraLinksBlock &edited) { edited.showLiveBadge = on; });
        });
        fields << LumoraLinksPieces::column(0, {linksLabelled(theme, _context.text("platformUrl"), _platformUrl, 5),
                                                LumoraLinksPieces::gap(10), _liveBadge, LumoraLinksPieces::gap(4),
                                                LumoraLinksPieces::muted(theme, _context.text("liveBadgeHint"))});
    } else {
        LumoraLinksDraftInput::Options urlOptions;
        urlOptions.hint = QStringLiteral("https://…");
        _url = new LumoraLinksDraftInput(
            theme, _context.text("url"), block.url,
            [this](const QString &text) { edit([&](LumoraLinksBlock &edited) { edited.url = text; }); }, urlOptions);
        _url->setObjectName(_blockId + QStringLiteral("-url"));
        QList<QWidget *> address{_url};
        // The answer depends on the address, so typing can make the switch appear or go.
        // shapeKey() marks a match with "m", and the rebuild that follows restores the focus and
        // cursor of the address field.
        if (_state.matchingPlatform(block)) {
            _liveBadge = new LumoraLinksSwitchRow(theme, _context.text("showLiveBadge"), block.showLiveBadge,
                                                  [this](bool on) {
                                                      edit([&](LumoraLinksBlock &edited) { edited.showLiveBadge = on; });
                                                  });
            address << _liveBadge;
        }
        fields << LumoraLinksPieces::column(10, address);
    }
    LumoraLinksDraftInput::Options descriptionOptions;
    descriptionOptions.length = 120;
    _description = new LumoraLinksDraftInput(
        theme, _context.text("subtitleField"), block.description,
        [this](const QString &text) { edit([&](LumoraLinksBlock &edited) { edited.description = text; }); },
        descriptionOptions);
    _description->setObjectName(_blockId + QStringLiteral("-description"));
    fields << _description;
    _showIcon = new LumoraLinksSwitchRow(theme, _context.text("showIcon"), block.showIcon, [this](bool on) {
        edit([&](LumoraLinksBlock &edited) { edited.showIcon = on; });
    });
    QList<QWidget *> iconRows{_showIcon};
    // The icon rows exist only while the icon is shown. For an open block this flag is the "i" in
    // shapeKey(), so switching it leads to a rebuild.
    if (block.showIcon) {
        if (block.isConnectedPlatform()) {
            iconRows << LumoraLinksPieces::muted(theme, _context.text("brandIcon"));
        } else {
            auto *tiles = new QWidget;
            auto *wrap = new LumoraWrapLayout(Qt::AlignLeft, 7, 7, tiles);
            for (const QString &iconId : lumoraLinksIconIds()) {
                auto *tile = new LinksIconTile(theme, iconId, [this, iconId] {
                    // A custom image takes precedence over the icon id wherever the icon is drawn.
                    // Choosing a tile therefore clears the image in the same change; otherwise the
                    // choice would be stored but not seen.
                    edit([&](LumoraLinksBlock &edited) {
                        edited.iconId = iconId;
                        edited.iconMediaId.clear();
                    });
                });
                wrap->addWidget(tile);
                _iconTiles << tile;
            }
            iconRows << linksLabelled(theme, _context.text("iconChoice"), tiles, 6);
        }
        const QString id = _blockId;
        _customIcon = new LumoraLinksMediaField(_context, _state, _context.text("customIcon"), block.iconMediaId,
                                                [id](LumoraLinksDraft &draft, const QString &mediaId) {
                                                    for (LumoraLinksBlock &edited : draft.blocks)
                                                        if (edited.id == id)
                                                            edited.iconMediaId = mediaId;
                                                });
        iconRows << _customIcon;
    }
    fields << LumoraLinksPieces::column(10, iconRows);
    fields << themeRows(block);
    // The tiles are created without a selection, so this call marks the chosen one. It must come
    // after the last tile is added.
    refresh(block);
    return LumoraLinksPieces::column(12, fields);
}

// Writes the block's values into the fields that exist, hence the null tests: a divider, for one,
// has no address or description. It never adds or removes a field, so the block must have the same
// shape as the one the editor was built for.
void LumoraLinksBlockEditor::refresh(const LumoraLinksBlock &block)
{
    if (_title)
        _title->setValue(block.title);
    if (_url)
        _url->setValue(block.url);
    if (_description)
        _description->setValue(block.description);
    if (_liveBadge)
        _liveBadge->setValue(block.showLiveBadge);
    if (_showIcon)
        _showIcon->setValue(block.showIcon);
    if (_useTheme)
        _useTheme->setValue(block.inheritTheme);
    if (_color)
        _color->setValue(block.color);
    if (_platformUrl)
        _platformUrl->setText(block.url.isEmpty() ? _context.text("platformUrlPending") : block.url);
    for (LumoraControl *tile : _iconTiles) {
        // The cast is valid because buildLink() is where the list is filled, and it adds nothing
        // but LinksIconTile objects.
        auto *typed = static_cast<LinksIconTile *>(tile);
        // No tile is selected while a custom image is set, even if the block still holds an icon
        // id.
        typed->setSelected(typed->iconId() == block.iconId && block.iconMediaId.isEmpty());
    }
    if (_customIcon)
        _customIcon->setMediaId(block.iconMediaId);
    if (_image)
        _image->setMediaId(block.imageMediaId);
    if (_dividerStyle)
        _dividerStyle->setValue(block.dividerStyle);
}

// --- A block's card ----------------------------------------------------------

LumoraLinksBlockCard::LumoraLinksBlockCard(const LumoraLinksViewContext &context, LumoraLinksEditorState &state,
                                           const LumoraLinksBlock &block, int index, QWidget *parent)
    : QWidget(parent), _context(context), _state(state), _blockId(block.id), _index(index), _iconHolder(new QWidget)
{
    // The index is the block's position when the card is built and becomes the payload of a drag.
    // It stays right because the shape key lists the ids in order: a reordering changes the key
    // and the cards are built again with new indexes.
    LumoraThemeScope &theme = context.theme;
    auto *card = new LumoraCard(theme);
    card->setPadding(QMarginsF(10, 8, 10, 8));
    auto *inside = new QWidget;
    auto *column = new QVBoxLayout(inside);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new LinksDragHandle(theme, context.text("drag"), *this));
    _iconHolder->setFixedSize(24, 24);
    auto *iconLayout = new QHBoxLayout(_iconHolder);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_iconHolder);

    const QString id = block.id;
    // A tap toggles the editor, while "edit" in the menu sets the expanded id and so leaves an
    // already open block open.
    _titleArea = new LinksTitleArea(theme, [this, id] { _state.toggleBlock(id); });
    _titleArea->setMinimumHeight(32);
    auto *titleRow = new QHBoxLayout(_titleArea);
    titleRow->setContentsMargins(4, 0, 4, 0);
    titleRow->setSpacing(8);
    _titleText = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodyMedium.withWeight(600); },
                                LumoraTextColor::primary);
    _titleText->setMinimumWidth(1);
    // Both texts let the mouse through, so a click on the words reaches the title area beneath and
    // counts as a tap on it.
    _titleText->setAttribute(Qt::WA_TransparentForMouseEvents);
    _statusText = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.labelSmall; },
                                 LumoraTextColor::muted);
    _statusText->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleRow->addWidget(_titleText, 1);
    titleRow->addWidget(_statusText);
    row->addWidget(_titleArea, 1);

    _visible = new LumoraSwitch(theme);
    _visible->setAccessibleName(context.text("showBlockOnPage"));
    _visible->setValue(block.visible);
    connect(_visible, &LumoraSwitch::changed, this, [this, id](bool on) {
        _state.change([&](LumoraLinksDraft &draft) {
            for (LumoraLinksBlock &edited : draft.blocks)
                if (edited.id == id)
                    edited.visible = on;
        });
    });
    row->addWidget(_visible, 0, Qt::AlignVCenter);

    QList<LumoraActionMenuItem> items{
        {context.text("edit"), QStringLiteral("assets/svg/edit.svg"), [this, id] { _state.setExpandedBlockId(id); }}};
    // A connected platform's block offers neither duplicating nor deleting; its menu holds just
    // "edit".
    if (!block.isConnectedPlatform()) {
        items.append({context.text("duplicate"), QStringLiteral("assets/svg/copy.svg"),
                      [this, id] { _state.duplicateBlock(id); }});
        items.append({context.text("delete"), QStringLiteral("assets/svg/trash.svg"),
                      [this, id] { _state.removeBlock(id); }, true, true});
    }
    _menu = new LumoraActionMenuButton(theme, items);
    row->addWidget(_menu);
    column->addLayout(row);

    // The editor is created only for the expanded block. A closed card has none, so opening or
    // closing a block means building its card again.
    if (state.expandedBlockId() == block.id) {
        column->addSpacing(7);
        column->addWidget(new LumoraWorkspaceDivider(theme));
        column->addSpacing(7);
        _editor = new LumoraLinksBlockEditor(context, state, block);
        column->addWidget(_editor);
    }
    card->setContent(inside);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    // The title, the status and the icon holder were created empty; this first call fills them in
    // the same way as later updates.
    refresh(block);
}

// A connected platform tells whether its account is linked, looked up in the state by platform id.
// Another block shows the translated name of its type.
QString LumoraLinksBlockCard::statusText(const LumoraLinksBlock &block) const
{
    if (block.isConnectedPlatform())
        return _context.text(_state.isLinked(block.platformId) ? "connected" : "notConnected");
    return _context.translator.text(QStringLiteral("lumora_links.types.") + toName(block.type));
}

// Replaces the icon widget when what it shows has changed. The fingerprint joins type, icon key
// and custom image, as in "link|Twitch|" or, with an image "m7", "link|Twitch|m7". As refresh()
// also runs for unrelated edits, an equal fingerprint returns early and keeps the present widget.
void LumoraLinksBlockCard::refreshIcon(const LumoraLinksBlock &block)
{
    const QString key = block.isConnectedPlatform() ? lumoraLinksPlatformIconId(block.platformId) : block.iconId;
    // Only link blocks use a custom icon. An image id left in a block of another type is ignored,
    // both here and in the fingerprint.
    const bool customIcon = block.type == LumoraLinksBlockType::link && !block.iconMediaId.isEmpty();
    const QString fingerprint = QStringLiteral("%1|%2|%3").arg(toName(block.type), key, customIcon ? block.iconMediaId : QString());
    if (fingerprint == _iconKey)
        return;
    _iconKey = fingerprint;
    QLayout *layout = _iconHolder->layout();
    // takeAt() hands over the layout item, which must be deleted separately from its widget. The
    // widget is hidden so it disappears at once and deleted later, because a refresh can be
    // running inside an event that is still being delivered.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    const LumoraTheme &theme = _context.theme.theme();
    if (customIcon) {
        auto *thumbnail = new LumoraLinksThumbnail(_context.theme, QSize(19, 19), 4);
        thumbnail->setFile(_state.store().mediaFileNow(block.iconMediaId));
        layout->addWidget(thumbnail);
        return;
    }
    // Links draw the icon named by the key, in the brand colour if it has one. The other types
    // draw their type's icon in the accent colour, whatever icon id the block holds.
    const bool link = block.type == LumoraLinksBlockType::link;
    const QString asset = link ? lumoraLinksIconAsset(key) : linksTypeIcon(block.type);
    const QColor color = link ? linksIconColor(key, theme, theme.accent()) : theme.accent();
    layout->addWidget(new LumoraSvgIcon(asset, 19, color));
}

void LumoraLinksBlockCard::refresh(const LumoraLinksBlock &block)
{
    // The "untitled" text is for display alone; the title in the draft stays empty.
    _titleText->setText(block.title.isEmpty() ? _context.text("untitled") : block.title);
    _statusText->setText(statusText(block));
    _visible->setValue(block.visible);
    refreshIcon(block);
    if (_editor)
        _editor->refresh(block);
}

QString LumoraLinksBlockCard::shownTitle() const { return _titleText->text(); }
QString LumoraLinksBlockCard::shownStatus() const { return _statusText->text(); }

// Starts a drag that carries the card's index as decimal text, so the third card sends "2". The
// picture under the pointer is a snapshot of the card, held 12 px from its left edge, near the
// grip, and at half its height. exec() returns when the drag has ended; the drag object owns the
// mime data.
void LumoraLinksBlockCard::startDrag()
{
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(dragMimeType), QByteArray::number(_index));
    drag->setMimeData(mime);
    drag->setPixmap(grab());
    drag->setHotSpot(QPoint(12, height() / 2));
    drag->exec(Qt::MoveAction);
}

// --- The list ------------------------------------------------------------------

LumoraLinksBlockList::LumoraLinksBlockList(LumoraLinksEditorState &state, QList<LumoraLinksBlockCard *> cards,
                                           QWidget *parent)
    : QWidget(parent), _state(state), _cards(std::move(cards))
{
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    for (LumoraLinksBlockCard *card : _cards)
        layout->addWidget(card);
}

// Counts the cards whose vertical centre lies above y, giving a position from 0 to the number of
// cards. With centres at 20, 60 and 100, y = 70 gives 2, and y = 60 gives 1 because a centre
// exactly at y is not counted. The dragged card is still in the list and is counted like the
// others.
int LumoraLinksBlockList::dropIndexAt(int y) const
{
    int index = 0;
    for (const LumoraLinksBlockCard *card : _cards)
        if (card->geometry().center().y() < y)
            ++index;
    return index;
}

void LumoraLinksBlockList::drop(int oldIndex, int y) { _state.moveBlock(oldIndex, dropIndexAt(y)); }

// Qt sends move and drop events only to a widget that accepts the enter event. Testing for the
// cards' own format makes the list ignore dragged files or text.
void LumoraLinksBlockList::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(LumoraLinksBlockCard::dragMimeType)))
        event->acceptProposedAction();
}

void LumoraLinksBlockList::dragMoveEvent(QDragMoveEvent *event)
{
    // The same test as on entering, as acceptance is decided again while the pointer moves over
    // the list.
    if (event->mimeData()->hasFormat(QString::fromLatin1(LumoraLinksBlockCard::dragMimeType)))
        event->acceptProposedAction();
}

void LumoraLinksBlockList::dropEvent(QDropEvent *event)
{
    bool ok = false;
    const int oldIndex =
        event->mimeData()->data(QString::fromLatin1(LumoraLinksBlockCard::dragMimeType)).toInt(&ok);
    // Missing or non-numeric data makes toInt() report failure, and the drop is left unaccepted.
    // Without this test the 0 it returns would move the first card.
    if (!ok)
        return;
    event->acceptProposedAction();
    drop(oldIndex, event->position().toPoint().y());
}

// --- The section -----------------------------------------------------------------

LumoraLinksBlocksSection::LumoraLinksBlocksSection(const LumoraLinksViewContext &context, LumoraLinksEditorState &state,
                                                   QWidget *parent)
    : LumoraLinksSectionView(parent), _context(context), _state(state), _listHolder(new QVBoxLayout)
{
    LumoraThemeScope &theme = context.theme;
    auto *buttons = new QWidget;
    auto *wrap = new LumoraWrapLayout(Qt::AlignLeft, 6, 6, buttons);
    const struct {
        const char *label;
        const char *icon;
        LumoraLinksBlockType type;
    } adds[] = {{"addLink", "assets/svg/link.svg", LumoraLinksBlockType::link},
                {"addText", "assets/svg/text.svg", LumoraLinksBlockType::text},
                {"addDivider", "assets/svg/minus.svg", LumoraLinksBlockType::divider},
                {"addImage", "assets/svg/image.svg", LumoraLinksBlockType::image}};
    // One loop builds the four buttons, so a new kind of block needs a row in the array above with
    // its translation key, icon and type.
    for (const auto &add : adds) {
        auto *button = new LumoraButton(theme, context.text(add.label), LumoraButtonVariant::secondary,
                                        LumoraButtonSize::small);
        button->setLeadingIcon(QString::fromLatin1(add.icon));
        // The lambda needs its own copy of the type, since the array is local to the constructor
        // and gone by the time a button is clicked.
        const LumoraLinksBlockType type = add.type;
        connect(button, &LumoraButton::clicked, this, [this, type] { _state.addBlock(type); });
        wrap->addWidget(button);
        _addButtons << button;
    }
    auto *inside = new QWidget;
    auto *column = new QVBoxLayout(inside);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(buttons);
    _listHolder->setContentsMargins(0, 0, 0, 0);
    // The holder was created without a parent in the initialiser list; adding it here gives it an
    // owner and a place below the buttons. It stays for the section's lifetime while rebuildList()
    // replaces its content.
    column->addLayout(_listHolder);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LumoraLinksPieces::group(theme, context.text("blocksTitle"), context.text("blocksHint"), inside));
    rebuildList();
}

// Describes what decides which widgets exist: the blocks' order, ids and types, and for the open
// block its optional fields. An open link "b1" with its icon shown, theme colours and a matching
// address gives "b1/link//o/i//m". Titles and other plain values are left out, so typing a title
// does not cause a rebuild. A new field that exists only under some condition needs its condition
// added here.
QString LumoraLinksBlocksSection::shapeKey() const
{
    QStringList parts;
    for (const LumoraLinksBlock &block : _state.draft().blocks) {
        const bool open = _state.expandedBlockId() == block.id;
        parts << QStringLiteral("%1/%2/%3/%4/%5/%6/%7")
                     .arg(block.id, toName(block.type), block.isConnectedPlatform() ? QStringLiteral("c") : QString(),
                          open ? QStringLiteral("o") : QString(),
                          open && block.showIcon ? QStringLiteral("i") : QString(),
                          open && !block.inheritTheme ? QStringLiteral("t") : QString(),
                          open && _state.matchingPlatform(block) ? QStringLiteral("m") : QString());
    }
    return parts.join(QLatin1Char('|'));
}

void LumoraLinksBlocksSection::rebuildList()
{
    // A field being typed in (its key is its object name) keeps the focus
    // and the cursor in its rebuilt self.
    QString focusedKey;
    // Stays -1 when no single-line field has the focus, which tells the code below not to set a
    // cursor.
    int cursor = -1;
    // The focus usually sits on an inner edit widget, so the loop climbs through its parents until
    // it meets a draft input inside the old list. On the first build there is no old list and the
    // loop does not run.
    for (QWidget *focused = QApplication::focusWidget(); focused && _listContent; focused = focused->parentWidget()) {
        if (auto *input = qobject_cast<LumoraLinksDraftInput *>(focused); input && _listContent->isAncestorOf(input)) {
            focusedKey = input->objectName();
            if (QLineEdit *line = input->input()->lineEdit())
                cursor = line->cursorPosition();
            break;
        }
    }
    // Stored with each build, so that refresh() compares against the shape the present widgets
    // were made for.
    _shape = shapeKey();
    // A rebuild can be set off by a field or switch inside the old content, whose handler is still
    // running. Deleting it at once would destroy that widget under its own call, so it is hidden
    // now, which frees its room in the layout, and deleted later.
    if (_listContent) {
        _listContent->hide();
        _listContent->deleteLater();
    }
    // These pointed into the old content. The list and its empty text are alternatives, and the
    // platform hint is optional, so a pointer not set again below must read as null; cardOf() and
    // refresh() rely on that for the list.
    _list = nullptr;
    _noBlocks = nullptr;
    _platformHint = nullptr;
    LumoraThemeScope &theme = _context.theme;
    const LumoraLinksDraft &draft = _state.draft();
    QList<QWidget *> items;
    if (draft.blocks.isEmpty()) {
        auto *empty = new LumoraText(theme, _context.text("noBlocks"), [](const LumoraTextTheme &t) { return t.bodySmall; },
                                     LumoraTextColor::primary);
        empty->setWrap(true);
        empty->setMinimumWidth(1);
        _noBlocks = empty;
        items << empty;
    } else {
        QList<LumoraLinksBlockCard *> cards;
        // The card gets its place in the draft's list, the same numbering moveBlock() receives
        // when it is dragged.
        for (int index = 0; index < draft.blocks.size(); ++index)
            cards << new LumoraLinksBlockCard(_context, _state, draft.blocks[index], index);
        _list = new LumoraLinksBlockList(_state, cards);
        items << _list;
    }
    const bool anyConnected = std::any_of(draft.blocks.cbegin(), draft.blocks.cend(),
                                          [](const LumoraLinksBlock &block) { return block.isConnectedPlatform(); });
    if (anyConnected) {
        _platformHint = LumoraLinksPieces::muted(theme, _context.text("platformHint"));
        items << _platformHint;
    }
    _listContent = LumoraLinksPieces::column(8, items);
    _listHolder->addWidget(_listContent);
    // Looks for the field of the same name in the new content. If its block was closed or removed
    // nothing is found and the focus is left alone. A multi-line field gets the focus back but not
    // the cursor, as it has no line edit to read the position from.
    if (!focusedKey.isEmpty()) {
        if (auto *input = _listContent->findChild<LumoraLinksDraftInput *>(focusedKey)) {
            input->input()->editor()->setFocus();
            if (QLineEdit *line = input->input()->lineEdit(); line && cursor >= 0)
                line->setCursorPosition(cursor);
        }
    }
}

// Returns null when the draft has no blocks or none of the cards has the id. The card is valid
// until the next rebuild, so look it up again after a change and do not keep it.
LumoraLinksBlockCard *LumoraLinksBlocksSection::cardOf(const QString &blockId) const
{
    if (!_list)
        return nullptr;
    for (LumoraLinksBlockCard *card : _list->cards())
        if (card->blockId() == blockId)
            return card;
    return nullptr;
}

// Brings the section in line with the draft. The shape is compared first, because updating in
// place is right only while the cards and their fields fit the blocks; an edit of plain values
// then keeps the widgets, and with them focus and cursor.
void LumoraLinksBlocksSection::refresh()
{
    if (shapeKey() != _shape) {
        rebuildList();
        return;
    }
    // An unchanged shape with no list means the draft is still empty, so there are no cards to
    // update.
    if (!_list)
        return;
    const LumoraLinksDraft &draft = _state.draft();
    for (LumoraLinksBlockCard *card : _list->cards())
        if (const LumoraLinksBlock *block = linksFindBlock(draft, card->blockId()))
            card->refresh(*block);
}

#include "moc_lumora_links_blocks_section.cpp"
