#pragma once

#include "features/links/domain/lumora_links_platforms.h"
#include "features/links/presentation/lumora_links_pieces.h"
#include "features/links/presentation/lumora_links_view_context.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class LumoraButton;
class LumoraChip;
class LumoraLinksDraftStore;
class LumoraLinksEditorState;
class LumoraLinksPlatformSource;
class LumoraLinksSectionView;
class LumoraPageShell;
class LumoraSegmentedControl;
class LumoraText;
class QScrollArea;
class SettingsSelectableText;
class QStackedLayout;
class QVBoxLayout;

// The home screen's links section: the editor of the account's links page
// draft. From 860 px the section navigation stands left of the page frame,
// narrower a segmented control heads the page. The header holds the
// local-only chip and the Save button; the body the intro card with the
// page address and the chosen section. Edits go through the state, which
// saves them; leaving the screen writes a pending change.
class LumoraLinksScreen final : public QWidget {
    Q_OBJECT

public:
    static constexpr int wideLayoutWidth = 860;

    // `makeStore` (tests) replaces the account's store in the support folder.
    LumoraLinksScreen(LumoraLinksViewContext context, const QString &userId, const QString &supportFolder,
                      LumoraLinksPlatformSource *platforms, LumoraLinksSettings settings,
                      std::function<std::shared_ptr<LumoraLinksDraftStore>()> makeStore = {}, QWidget *parent = nullptr);
    ~LumoraLinksScreen() override;

    LumoraLinksEditorState &state() const { return *_state; }
    // Writes a pending change now (the program closes).
    QCoro::Task<void> flush();

    bool isWide() const { return _wide; }
    QWidget *navigationCard() const { return _navigation; }
    LumoraSegmentedControl *sectionTabs() const { return _tabs; }
    LumoraButton *saveButton() const { return _save; }
    LumoraChip *statusChip() const { return _status; }
    QString shownName() const;
    QString shownAddress() const;
    LumoraLinksSectionView *sectionView() const { return _sectionView; }
    QScrollArea *scrollArea() const { return _scroll; }

public slots:
    // Shows every text in the current language, keeping the state.
    void retranslate();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    QWidget *buildNavigation();
    QWidget *buildIntroCard();
    void showSection();
    void refresh();
    void updateLayout();

    // Kept by value: the views below refer to it for the screen's life.
    const LumoraLinksViewContext _context;
    LumoraLinksEditorState *_state;
    QWidget *_root = nullptr;
    QWidget *_navigationHolder = nullptr;
    QWidget *_navigation = nullptr;
    QList<QWidget *> _navigationRows;
    LumoraSegmentedControl *_tabs = nullptr;
    LumoraPageShell *_page = nullptr;
    LumoraButton *_save = nullptr;
    LumoraChip *_status = nullptr;
    LumoraText *_name = nullptr;
    SettingsSelectableText *_address = nullptr;
    QStackedLayout *_body = nullptr;
    QWidget *_spinner = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_sectionHolder = nullptr;
    QPointer<LumoraLinksSectionView> _sectionView;
    int _shownSection = -1;
    bool _wide = true;
};
