/*
 * Shows one music section at a time under a header with the playback button and the queue chip,
 * and puts the navigation beside the page or on top of it depending on the width. Both a new
 * section and a crossing of the width limit go through rebuild: the first replaces the content,
 * the second moves the existing scroll area into a new page so that its state survives. Changes
 * reported by the coordinator take a lighter path, refreshActions, which updates the header
 * controls in place.
 */
#include "features/music_screen/presentation/music_screen.h"

#include "features/music/application/music_request_coordinator.h"
#include "features/music_links/domain/music_link_track.h"
#include "features/music_screen/presentation/music_compact_navigation.h"
#include "features/music_screen/presentation/music_general_settings_panel.h"
#include "features/music_screen/presentation/music_links_panel.h"
#include "features/music_screen/presentation/music_navigation_panel.h"
#include "features/music_screen/presentation/music_settings_panel_body.h"
#include "features/music_screen/presentation/shared_music_queue_dialog.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_page_actions.h"
#include "ui/design_system/controls/lumora_page_shell.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_section_title.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

MusicScreen::MusicScreen(MusicViewContext context, MusicScreenServices services, QWidget *parent)
    : QWidget(parent), _context(std::move(context)), _services(std::move(services))
{
    setObjectName(QStringLiteral("musicScreen"));
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(16);
    connect(&_services.coordinator, &MusicRequestCoordinator::changed, this, [this] { refreshActions(); });
    rebuild(Content::replace);
}

MusicScreen::~MusicScreen() = default;

void MusicScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A width of exactly wideFrom counts as wide. Only crossing that limit rebuilds; resizing on
    // one side of it leaves the widgets alone.
    const bool wide = event->size().width() >= wideFrom;
    if (wide != _wide) {
        // Set before the call, because rebuild reads _wide to choose the kind of navigation.
        _wide = wide;
        rebuild(Content::keep);
    }
}

void MusicScreen::select(MusicSection section)
{
    // Selecting the current section again does nothing, so its content and scroll position are
    // kept. Sections that are not in the navigation cannot be opened this way.
    if (!musicSectionInfo(section).inNavigation || section == _section)
        return;
    _section = section;
    rebuild(Content::replace);
    // The new content starts at its top, also after its first layout pass.
    if (_scroll)
        _scroll->verticalScrollBar()->setValue(0);
    // The lambda holds the scroll area of this selection, since _scroll may already be another one
    // when it runs. With this as context, the call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [scroll = _scroll] {
        if (scroll)
            scroll->verticalScrollBar()->setValue(0);
    });
}

SharedMusicQueueDialog *MusicScreen::openQueue()
{
    return SharedMusicQueueDialog::open(this, _context, _services.coordinator);
}

QWidget *MusicScreen::placeholder(MusicSection section, const QString &note)
{
    auto *card = new LumoraCard(_context.theme);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const MusicSectionInfo info = musicSectionInfo(section);
    // Stays null except for Spotify, so other sections get a title without a chip.
    QWidget *trailing = nullptr;
    if (section == MusicSection::spotify)
        trailing = new LumoraChip(_context.theme, _context.tr(QStringLiteral("ui.comingSoonStatus")),
                                  LumoraChipTone::accent);
    column->addWidget(new LumoraSectionTitle(_context.theme, musicSectionText(_context, info.label),
                                             musicSectionText(_context, info.description), trailing));
    auto *text = new LumoraText(_context.theme, note, [](const LumoraTextTheme &t) { return t.bodySmall; },
                                LumoraTextColor::muted);
    text->setWrap(true);
    column->addWidget(text);
    card->setContent(body);
    card->setObjectName(QStringLiteral("musicSectionPlaceholder"));
    return new MusicSettingsPanelBody({card});
}

QWidget *MusicScreen::sectionContent(MusicSection section)
{
    const QString unavailable = _context.tr(QStringLiteral("ui.musicServicePageUnavailable"));
    switch (section) {
    case MusicSection::general:
        return new MusicGeneralSettingsPanel(_context, _services.coordinator);
    case MusicSection::youtube:
        return new MusicLinksPanel(_context, _services, MusicLinkProvider::youtube);
    case MusicSection::vkMusic:
        return new MusicLinksPanel(_context, _services, MusicLinkProvider::vk);
    case MusicSection::yandexMusic:
        // The page factories are optional: an empty one leads to the placeholder instead of a call
        // that would throw.
        if (_services.yandexMusicPage)
            return _services.yandexMusicPage();
        return placeholder(section, unavailable);
    case MusicSection::appleMusic:
        if (_services.appleMusicPage)
            return _services.appleMusicPage();
        return placeholder(section, unavailable);
    case MusicSection::spotify:
        if (_services.spotifyPage)
            return _services.spotifyPage();
        return placeholder(section, _context.tr(QStringLiteral("ui.musicSpotifyPageComingSoon")));
    }
    // Reached only by a section value that no case above handles.
    return placeholder(section, unavailable);
}

// The order matters: the old content is detached or flushed first, then the old widgets are
// retired, then the header, content and page are built, and refreshActions fills in the header
// last.
void MusicScreen::rebuild(Content content)
{
    // Keeping needs a scroll area to keep; without one the content is built anew even when
    // Content::keep was asked for.
    const bool keepContent = content == Content::keep && _scroll;
    if (keepContent) {
        // Out of the old page before it goes, into the new one below.
        _scroll->setParent(nullptr);
    } else if (auto *general = qobject_cast<MusicGeneralSettingsPanel *>(_content.data())) {
        // The old content is deleted only later: a save it still holds is
        // put in force first, so nothing built now reads the settings before
        // what the streamer typed.
        general->flushPendingSave();
    }
    // deleteLater acts only once control is back in the event loop, so the old widgets are taken
    // out of the row and hidden now; otherwise they would show next to the new ones. The compact
    // layout has no navigation panel, hence the null check.
    for (QWidget *old : std::initializer_list<QWidget *>{_navigation, _page}) {
        if (old) {
            _row->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    }
    const MusicSectionInfo info = musicSectionInfo(_section);
    const auto onSelect = [this](MusicSection section) {
        // The navigation that called is replaced: select after it returns.
        QTimer::singleShot(0, this, [this, section] { select(section); });
    };

    // The button and the chip are made anew on each rebuild because they sit in the header of the
    // page being replaced. Their texts stay empty until refreshActions runs at the end.
    _play = new LumoraButton(_context.theme, QString(), LumoraButtonVariant::secondary, LumoraButtonSize::small);
    _play->setObjectName(QStringLiteral("musicPlayToggle"));
    connect(_play, &LumoraButton::clicked, this, [this] {
        // The state is read at the click, not when the button was built: if playback is paused
        // now, desired is false and the trace says "resume".
        const bool desired = !_services.coordinator.playbackPaused();
        _services.coordinator.trace(QStringLiteral("ui playback click surface=music desired=") +
                                    (desired ? QStringLiteral("pause") : QStringLiteral("resume")));
        // Nothing waits for the task here. A QCoro task starts at once and keeps running after
        // this handle is destroyed; the button follows through the coordinator's changed signal.
        QCoro::Task<void> toggling = _services.coordinator.setPlaybackPaused(desired, QStringLiteral("music-click"));
        Q_UNUSED(toggling);
    });
    _queueChip = new LumoraChip(_context.theme, QString());
    _queueChip->setObjectName(QStringLiteral("musicQueueChip"));
    _queueChip->setIcon(QStringLiteral("assets/svg/music-queue.svg"));
    _queueChip->setToolTip(_context.tr(QStringLiteral("ui.openSharedMusicQueue_810d17")));
    _queueChip->setOnPressed([this] { openQueue(); });

    if (!keepContent) {
        _content = sectionContent(_section);
        _scroll = newLumoraScrollArea(_context.theme, _content, true, nullptr);
        _scroll->setObjectName(QStringLiteral("musicContentScroll"));
    }

    LumoraPageShell::Options options;
    options.title = musicSectionText(_context, info.label);
    options.description = musicSectionText(_context, info.description);
    options.icon = info.icon;
    options.accentColor = _context.theme.accent();
    options.headerTrailing = new LumoraPageActions({_play, _queueChip});
    // Exactly one navigation exists after a rebuild: this compact one in the page, or the panel in
    // the row below. Both report through the same onSelect.
    _compact = _wide ? nullptr : new MusicCompactNavigation(_context, _section, onSelect);
    options.topNavigation = _compact;
    options.body = _scroll;
    // The body is already a scroll area, so the shell must not add scrolling of its own around it.
    options.scrollable = false;
    _page = new LumoraPageShell(_context.theme, std::move(options));
    if (_wide) {
        _navigation = new MusicNavigationPanel(_context, _section, onSelect);
        _row->addWidget(_navigation);
    } else {
        // The old panel is only scheduled for deletion at this point, so the pointer is cleared to
        // keep the next rebuild from retiring it again.
        _navigation = nullptr;
    }
    // The stretch gives the page all the width that the fixed-width navigation panel leaves.
    _row->addWidget(_page, 1);
    refreshActions();
}

void MusicScreen::refreshActions()
{
    // The changed signal is connected before the first rebuild, so this can be called while there
    // are no header controls yet.
    if (!_play || !_queueChip)
        return;
    const bool paused = _services.coordinator.playbackPaused();
    // Label and icon name what a click will do, not the current state: paused playback shows
    // "resume" with the play icon.
    _play->setLabel(_context.tr(paused ? QStringLiteral("ui.resume_b3bd0b") : QStringLiteral("ui.pause_781961")));
    _play->setLeadingIcon(paused ? QStringLiteral("assets/svg/play.svg") : QStringLiteral("assets/svg/pause.svg"));
    _play->setEnabled(_services.coordinator.canTogglePlayback());
    const int queued = _services.coordinator.queuedCount();
    _queueChip->setLabel(
        _context.tr(QStringLiteral("ui.musicQueuedCount"), {{QStringLiteral("count"), QString::number(queued)}}));
    // The chip is neutral at a count of 0 and takes the accent tone from the first queued track
    // on.
    _queueChip->setTone(queued == 0 ? LumoraChipTone::neutral : LumoraChipTone::accent);
}

#include "moc_music_screen.cpp"
