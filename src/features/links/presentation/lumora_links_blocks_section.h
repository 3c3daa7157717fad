#pragma once

#include "features/links/domain/lumora_links_draft.h"
#include "features/links/presentation/lumora_links_pieces.h"

#include <QList>
#include <QPointer>

class LumoraActionMenuButton;
class LumoraColorField;
class LumoraControl;
class LumoraLinksDraftInput;
class LumoraLinksEditorState;
class LumoraLinksMediaField;
class LumoraSegmentedControl;
class LumoraSwitch;
class LumoraText;
class QVBoxLayout;
struct LumoraLinksViewContext;

// The icons a link block can carry, in their order: "link", "YouTube",
// "Twitch", "TikTok", "Kick", "donate".
QStringList lumoraLinksIconIds();
// The icon asset of an icon id of a link block ("link" for an unknown id).
QString lumoraLinksIconAsset(const QString &iconId);
// "YouTube", "Twitch", "TikTok" and "Kick" are drawn in their brand colours.
bool lumoraLinksIsBrandIcon(const QString &iconId);

// The editor of the open block: its fields by type, each bound to one field
// of the block; refresh() shows a changed block without rebuilding.
class LumoraLinksBlockEditor final : public QWidget {
    Q_OBJECT

public:
    LumoraLinksBlockEditor(const LumoraLinksViewContext &context, LumoraLinksEditorState &state,
                           const LumoraLinksBlock &block, QWidget *parent = nullptr);

    void refresh(const LumoraLinksBlock &block);
    LumoraLinksDraftInput *titleField() const { return _title; }
    LumoraLinksDraftInput *urlField() const { return _url; }
    LumoraLinksSwitchRow *liveBadgeRow() const { return _liveBadge; }
    LumoraLinksSwitchRow *useThemeRow() const { return _useTheme; }
    LumoraColorField *colorField() const { return _color; }
    QList<LumoraControl *> iconTiles() const { return _iconTiles; }
    LumoraLinksMediaField *customIconField() const { return _customIcon; }
    LumoraText *platformAddress() const { return _platformUrl; }

private:
    // Edits the block with this id (if it is still there) as one change.
    void edit(const std::function<void(LumoraLinksBlock &)> &mutation);
    QWidget *buildLink(const LumoraLinksBlock &block);
    QWidget *themeRows(const LumoraLinksBlock &block);

    const LumoraLinksViewContext &_context;
    LumoraLinksEditorState &_state;
    QString _blockId;
    LumoraLinksDraftInput *_title = nullptr;
    LumoraLinksDraftInput *_url = nullptr;
    LumoraLinksDraftInput *_description = nullptr;
    LumoraLinksSwitchRow *_liveBadge = nullptr;
    LumoraLinksSwitchRow *_showIcon = nullptr;
    LumoraLinksSwitchRow *_useTheme = nullptr;
    LumoraColorField *_color = nullptr;
    LumoraText *_platformUrl = nullptr;
    QList<LumoraControl *> _iconTiles;
    LumoraLinksMediaField *_customIcon = nullptr;
    LumoraLinksMediaField *_image = nullptr;
    LumoraSegmentedControl *_dividerStyle = nullptr;
};

// One block's card: drag handle, icon, title with its status (a tap opens or
// closes the editor), visibility switch and the more-actions menu; the
// editor below it while the block is open.
class LumoraLinksBlockCard final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char *dragMimeType = "application/x-lumora-links-block";

    LumoraLinksBlockCard(const LumoraLinksViewContext &context, LumoraLinksEditorState &state,
                         const LumoraLinksBlock &block, int index, QWidget *parent = nullptr);

    const QString &blockId() const { return _blockId; }
    int index() const { return _index; }
    void refresh(const LumoraLinksBlock &block);
    QString shownTitle() const;
    QString shownStatus() const;
    LumoraControl *titleArea() const { return _titleArea; }
    LumoraSwitch *visibleSwitch() const { return _visible; }
    LumoraActionMenuButton *menu() const { return _menu; }
    LumoraLinksBlockEditor *editor() const { return _editor; }
    // Starts a drag of this card (the handle calls it).
    void startDrag();

private:
    QString statusText(const LumoraLinksBlock &block) const;
    void refreshIcon(const LumoraLinksBlock &block);

    const LumoraLinksViewContext &_context;
    LumoraLinksEditorState &_state;
    QString _blockId;
    int _index;
    QWidget *_iconHolder;
    QString _iconKey;
    LumoraControl *_titleArea;
    LumoraText *_titleText;
    LumoraText *_statusText;
    LumoraSwitch *_visible;
    LumoraActionMenuButton *_menu;
    LumoraLinksBlockEditor *_editor = nullptr;
};

// The cards in draft order, 5 px apart; a card dropped on the list moves to
// the place under the drop point.
class LumoraLinksBlockList final : public QWidget {
    Q_OBJECT

public:
    LumoraLinksBlockList(LumoraLinksEditorState &state, QList<LumoraLinksBlockCard *> cards, QWidget *parent = nullptr);

    const QList<LumoraLinksBlockCard *> &cards() const { return _cards; }
    // The position a card dropped at `y` (in list coordinates) takes, counted
    // before the move.
    int dropIndexAt(int y) const;
    void drop(int oldIndex, int y);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    LumoraLinksEditorState &_state;
    QList<LumoraLinksBlockCard *> _cards;
};

// The blocks section: the add buttons, the reorderable list of block cards
// (or the empty text) and the hint about platform blocks.
class LumoraLinksBlocksSection final : public LumoraLinksSectionView {
    Q_OBJECT

public:
    LumoraLinksBlocksSection(const LumoraLinksViewContext &context, LumoraLinksEditorState &state,
                             QWidget *parent = nullptr);

    void refresh() override;
    LumoraLinksBlockList *list() const { return _list; }
    QList<QWidget *> addButtons() const { return _addButtons; }
    LumoraLinksBlockCard *cardOf(const QString &blockId) const;
    bool showsNoBlocksText() const { return _noBlocks != nullptr; }
    bool showsPlatformHint() const { return _platformHint != nullptr; }

private:
    // What the list's shape depends on; a change rebuilds the list.
    QString shapeKey() const;
    void rebuildList();

    const LumoraLinksViewContext &_context;
    LumoraLinksEditorState &_state;
    QVBoxLayout *_listHolder;
    QList<QWidget *> _addButtons;
    QPointer<QWidget> _listContent;
    LumoraLinksBlockList *_list = nullptr;
    QWidget *_noBlocks = nullptr;
    QWidget *_platformHint = nullptr;
    QString _shape;
};
