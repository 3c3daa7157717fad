#pragma once

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_page_shell.h"
#include "features/music_screen/presentation/music_navigation_panel.h"
#include <QScrollArea>
#include "features/music_screen/presentation/music_screen_services.h"
#include "features/music_screen/presentation/music_section.h"
#include "features/music_screen/presentation/music_view_context.h"

#include <QPointer>
#include <QWidget>

class LumoraButton;
class LumoraChip;
class LumoraPageShell;
class MusicNavigationPanel;
class QHBoxLayout;
class QScrollArea;
class SharedMusicQueueDialog;

// The Music page of the home screen: one section at a time (the shared
// playback settings or one music service's page), with the section
// navigation beside it in wide windows and a section select above it in
// narrow ones. The header carries the shared play control and the entry to
// the shared queue dialog. Leaving the page and coming back starts at
// `general`.
class MusicScreen final : public QWidget {
    Q_OBJECT

public:
    static constexpr int wideFrom = 820;

    MusicScreen(MusicViewContext context, MusicScreenServices services, QWidget *parent = nullptr);
    ~MusicScreen() override;

    MusicSection section() const { return _section; }
    bool isWide() const { return _wide; }
    // Ignored for a section the navigation does not offer or the one shown.
    void select(MusicSection section);
    SharedMusicQueueDialog *openQueue();

    LumoraButton *playButton() const { return _play; }
    LumoraChip *queueChip() const { return _queueChip; }
    QWidget *content() const { return _content; }
    QScrollArea *contentScroll() const { return _scroll; }
    MusicNavigationPanel *navigationPanel() const { return _navigation; }
    QWidget *compactNavigation() const { return _compact; }
    LumoraPageShell *page() const { return _page; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Content { keep, replace };
    // Builds the page and the navigation anew; `keep` moves the section's
    // content (with what is typed in it and its scroll position) into the new
    // page, for a change of the navigation's form alone.
    void rebuild(Content content);
    QWidget *sectionContent(MusicSection section);
    QWidget *placeholder(MusicSection section, const QString &note);
    void refreshActions();

    MusicViewContext _context;
    MusicScreenServices _services;
    MusicSection _section = MusicSection::general;
    bool _wide = true;
    QHBoxLayout *_row;
    QPointer<MusicNavigationPanel> _navigation;
    QPointer<QWidget> _compact;
    QPointer<LumoraPageShell> _page;
    QPointer<QWidget> _content;
    QPointer<QScrollArea> _scroll;
    QPointer<LumoraButton> _play;
    QPointer<LumoraChip> _queueChip;
};
