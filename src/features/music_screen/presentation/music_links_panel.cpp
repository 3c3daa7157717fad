/*
 * Builds the page for VK Music or YouTube links and replaces its cards in redraw() at each change
 * of state. User actions are coroutines that store their outcome in the panel; those that go
 * through _runner are drawn by its begin and end. The link field and the VK session card are
 * reused from one redraw to the next. The other widgets are built anew, so pointers such as
 * _resolve and _preview hold only until the next redraw.
 */
#include "features/music_screen/presentation/music_links_panel.h"

#include "features/music/application/music_request_coordinator.h"
#include "features/music_links/application/music_link_request_controller.h"
#include "features/music_screen/presentation/music_link_test_card.h"
#include "features/music_screen/presentation/music_page_section.h"
#include "features/music_screen/presentation/music_resolved_track_preview.h"
#include "features/music_screen/presentation/music_setting_row.h"
#include "features/music_screen/presentation/music_settings_panel_body.h"
#include "ui/design_system/controls/lumora_focus_return.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_select.h"
#include "ui/design_system/controls/lumora_text_field.h"

#include <QVBoxLayout>

QString MusicLinksPanel::sampleLink(MusicLinkProvider provider)
{
    // Anything other than vk is treated as YouTube, here as in providerAllowed() and redraw().
    return provider == MusicLinkProvider::vk ? QStringLiteral("https://vk.com/audio-2001453712_136453712")
                                             : QStringLiteral("https://music.youtube.com/watch?v=dQw4w9WgXcQ");
}

MusicLinksPanel::MusicLinksPanel(const MusicViewContext &context, const MusicScreenServices &services,
                                 MusicLinkProvider provider, QWidget *parent)
    : QWidget(parent), _context(context), _services(services), _provider(provider), _runner([this] { redraw(); })
{
    setObjectName(QStringLiteral("musicLinksPanel"));
    // The link field lives as long as the page: what was typed stays.
    _link = new LumoraTextField(_context.theme, std::nullopt);
    // The panel is the field's parent whenever no open test card holds it.
    _link->setParent(this);
    _link->input()->setLeadingIcon(QStringLiteral("assets/svg/link.svg"));
    _link->input()->setText(sampleLink(provider));
    connect(_link->input(), &LumoraInput::submitted, this, [this] {
        QCoro::Task<void> resolving = resolve();
        Q_UNUSED(resolving);
    });
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    // The page shows settings from both sources, the accepted links from the link requests and the
    // preview switch from the coordinator, so a change in either rebuilds it.
    connect(&_services.linkRequests, &MusicLinkRequestController::changed, this, [this] { redraw(); });
    connect(&_services.coordinator, &MusicRequestCoordinator::changed, this, [this] { redraw(); });
    redraw();
}

MusicLinksPanel::~MusicLinksPanel()
{
    // Ends the tokens held by waiting actions, so one that resumes later does not touch the panel.
    _lifetime.dispose();
}

void MusicLinksPanel::setProvider(MusicLinkProvider provider)
{
    // Choosing the same provider again must not wipe the typed link, the resolved track and the
    // error.
    if (provider == _provider)
        return;
    _provider = provider;
    // The track, the error and the link text belong to the provider being left, so all three are
    // replaced before the redraw.
    _resolved.reset();
    _runner.clearError();
    _link->input()->setText(sampleLink(provider));
    redraw();
}

void MusicLinksPanel::setExpanded(bool expanded)
{
    _expanded = expanded;
    redraw();
}

bool MusicLinksPanel::providerAllowed() const
{
    const MusicLinkSettings &settings = _services.linkRequests.settings();
    return _provider == MusicLinkProvider::vk ? settings.allowVk() : settings.allowYouTube();
}

QCoro::Task<void> MusicLinksPanel::setAllowed(bool allowed)
{
    if (!_runner.begin())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    std::optional<QString> failure;
    try {
        // Starts from the settings in force and changes one flag, so the other provider's flag and
        // the YouTube link policy carry over.
        const MusicLinkSettings current = _services.linkRequests.settings();
        const MusicLinkSettings next = _provider == MusicLinkProvider::vk ? current.copyWith({.allowVk = allowed})
                                                                          : current.copyWith({.allowYouTube = allowed});
        co_await _services.linkRequests.updateSettings(next);
    } catch (const std::exception &error) {
        failure = MusicActionRunner::failureText(error);
    }
    // The runner is a member, so it may be touched only while the panel lives. Failure and success
    // both have to reach end(), or the page would stay busy.
    if (alive)
        _runner.end(failure);
}

QCoro::Task<void> MusicLinksPanel::setPolicy(YouTubeLinkPolicy policy)
{
    if (!_runner.begin())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    std::optional<QString> failure;
    try {
        // Changes the policy alone; both accept flags keep their values.
        const MusicLinkSettings next = _services.linkRequests.settings().copyWith({.youtubeLinkPolicy = policy});
        co_await _services.linkRequests.updateSettings(next);
    } catch (const std::exception &error) {
        failure = MusicActionRunner::failureText(error);
    }
    if (alive)
        _runner.end(failure);
}

QCoro::Task<void> MusicLinksPanel::setShowVideoPreview(bool show)
{
    // Not through the runner: the switch acts even while a resolve runs.
    const LifetimeToken alive = _lifetime.token();
    std::optional<QString> failure;
    try {
        // This switch lives in the coordinator's request settings, not in the link settings that
        // the other switches change.
        const MusicRequestSettings next = _services.coordinator.settings().copyWith({.showYouTubePreview = show});
        co_await _services.coordinator.updateSettings(next);
    } catch (const std::exception &error) {
        failure = MusicActionRunner::failureText(error);
    }
    // setError() does not redraw, unlike end(), so the page is redrawn here. The busy flag is left
    // alone, as it may belong to another action.
    if (alive && failure) {
        _runner.setError(*failure);
        redraw();
    }
}

QCoro::Task<void> MusicLinksPanel::resolve()
{
    if (!_runner.begin())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // Copied before the wait, so typing meanwhile does not affect the link being resolved.
    const QString link = _link->input()->text().trimmed();
    std::optional<QString> failure;
    // With an empty field nothing is resolved, yet begin() and end() still run and the old error
    // line disappears.
    if (!link.isEmpty()) {
        try {
            const MusicLinkTrack track = co_await _services.linkRequests.resolve(link);
            // Checked right after the wait, because the next lines already read members of the
            // panel.
            if (!alive)
                co_return;
            // Compares with the provider shown now, not the one at the start: if the page switches
            // to VK Music while a YouTube link resolves, the track becomes an error and is not
            // stored. A failed resolve leaves an earlier _resolved in place.
            if (track.provider != _provider)
                failure = _context.tr(QStringLiteral("ui.thisLinkBelongsToProviderOpenThat_185c3e"),
                                      {{QStringLiteral("provider"), musicLinkProviderLabel(track.provider)}});
            else
                _resolved = track;
        } catch (const std::exception &error) {
            failure = MusicActionRunner::failureText(error);
        }
    }
    if (alive)
        _runner.end(failure);
}

QCoro::Task<void> MusicLinksPanel::queueResolved()
{
    // The track is tested first, so a call with nothing to queue neither makes the page busy nor
    // clears its error.
    if (!_resolved || !_runner.begin())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // A copy, because setProvider() may reset _resolved while the queueing waits.
    const MusicLinkTrack track = *_resolved;
    std::optional<QString> failure;
    try {
        co_await _services.coordinator.queueManualLink(track);
    } catch (const std::exception &error) {
        failure = MusicActionRunner::failureText(error);
    }
    if (alive)
        _runner.end(failure);
}

void MusicLinksPanel::redraw()
{
    // The link field moves into the new test card: Enter there keeps the caret.
    const LumoraFocusKeeper typing(_link);
    // takeAt() hands over the layout item but leaves its widget alone, so each is disposed of
    // separately.
    while (QLayoutItem *old = _column->takeAt(0)) {
        if (QWidget *widget = old->widget()) {
            if (widget != _vkSessionCard) {
                widget->hide();
                // Deletion is deferred because a redraw often runs inside a signal of a button or
                // switch on these very cards, for instance through begin(); that control must
                // survive until its handler returns. Hiding removes the old card from view
                // meanwhile.
                widget->deleteLater();
            }
        }
        delete old;
    }
    // The old cards are still alive here but will delete their children with them, so the two
    // reused widgets are moved out before that happens. Moving also hides them; while YouTube is
    // shown, the session card stays a hidden child of the panel.
    _link->setParent(this);
    if (_vkSessionCard)
        _vkSessionCard->setParent(this);
    LumoraThemeScope &theme = _context.theme;
    const bool vk = _provider == MusicLinkProvider::vk;
    const bool busy = _runner.isBusy();
    const MusicLinkSettings &links = _services.linkRequests.settings();

    // Settings card.
    auto *settings = new MusicPageSection(
        theme, {.title = vk ? QStringLiteral("VK Music") : QStringLiteral("YouTube"),
                .subtitle = _context.tr(vk ? QStringLiteral("ui.connectLocalVKPlaybackAndChooseWhether_a88c6c")
                                           : QStringLiteral("ui.chooseWhichYouTubeLinksCanEnterThe_63925e")),
                .spacing = 4});
    _allowRow = new MusicToggleSettingRow(
        theme,
        _context.tr(vk ? QStringLiteral("ui.acceptVKMusicRequests_49aa37") : QStringLiteral("ui.acceptYouTubeRequests_ae4c25")),
        _context.tr(vk ? QStringLiteral("ui.allowVKMusicLinksFromLiveChat_3678d3")
                       : QStringLiteral("ui.allowSupportedYouTubeLinksFromLiveChat_b5be45")),
        providerAllowed(), [this](bool allowed) {
            QCoro::Task<void> saving = setAllowed(allowed);
            Q_UNUSED(saving);
        });
    settings->addWidget(_allowRow);
    if (!vk) {
        auto *policy = new LumoraSelect<YouTubeLinkPolicy>(theme, [this](const YouTubeLinkPolicy &value) {
            return _context.tr(value == YouTubeLinkPolicy::musicOnly ? QStringLiteral("ui.youtubeMusicOnly_fea82d")
                                                                     : QStringLiteral("ui.allYouTube_c1d3a0"));
        });
        policy->setObjectName(QStringLiteral("musicYouTubePolicy"));
        policy->setFixedWidth(220);
        policy->setItems({YouTubeLinkPolicy::musicOnly, YouTubeLinkPolicy::allYouTube});
        // Set before the callback is attached, so rebuilding the page cannot start a save.
        policy->setValue(links.youtubeLinkPolicy());
        policy->setOnChanged([this](const YouTubeLinkPolicy &value) {
            QCoro::Task<void> saving = setPolicy(value);
            Q_UNUSED(saving);
        });
        settings->addWidget(new MusicSettingRow(
            theme, _context.tr(QStringLiteral("ui.acceptedLinks_b21092")),
            _context.tr(links.youtubeLinkPolicy() == YouTubeLinkPolicy::musicOnly
                            ? QStringLiteral("ui.onlyYouTubeMusicLinks_5dcdc9")
                            : QStringLiteral("ui.youtubeYoutuBeAndYouTubeMusicLinks_81ae7b")),
            policy, false));
        _previewRow = new MusicToggleSettingRow(
            theme, _context.tr(QStringLiteral("ui.showVideoPreview_1b805e")),
            _context.tr(QStringLiteral("ui.showTheYouTubeVideoSurfaceInThe_95500a")),
            _services.coordinator.settings().showYouTubePreview(), [this](bool show) {
                QCoro::Task<void> saving = setShowVideoPreview(show);
                Q_UNUSED(saving);
            });
        settings->addWidget(_previewRow);
    } else {
        // Only the YouTube page has this row; the old pointer would refer to a widget about to be
        // deleted.
        _previewRow = nullptr;
        // Made at the first VK redraw that has a factory and reused from then on, so the card
        // keeps its state. Without a factory, or when it gives null, the settings card simply has
        // no session part.
        if (!_vkSessionCard && _services.vkSessionCard)
            _vkSessionCard = _services.vkSessionCard();
        if (_vkSessionCard) {
            settings->addWidget(_vkSessionCard);
            // The move out of the old card hid it.
            _vkSessionCard->show();
        }
    }

    // Test card.
    _link->input()->setPlaceholder(vk ? QStringLiteral("https://vk.com/audio-123_456")
                                      : QStringLiteral("https://music.youtube.com/watch?v=…"));
    // The card gets a snapshot of the page's state. Queueing needs the provider to be allowed,
    // while Resolve is blocked only by a running action, so a link can be tried out even when
    // requests from chat are off.
    auto *test = new MusicLinkTestCard(
        _context, _link,
        {.subtitle = _context.tr(vk ? QStringLiteral("ui.resolveAVKMusicLinkManuallyWhen_168bad")
                                    : QStringLiteral("ui.resolveAYouTubeLinkManuallyWhenYou_3ce5b4")),
         .expanded = _expanded,
         .busy = busy,
         .resolved = _resolved,
         .queueEnabled = providerAllowed(),
         .error = _runner.errorText(),
         .resolveName = QStringLiteral("musicResolve"),
         .errorName = QStringLiteral("musicLinksError")},
        {.toggle = [this] { setExpanded(!_expanded); },
         .resolve =
             [this] {
                 QCoro::Task<void> resolving = resolve();
                 Q_UNUSED(resolving);
             },
         .queue =
             [this] {
                 QCoro::Task<void> queueing = queueResolved();
                 Q_UNUSED(queueing);
             }});
    // Both are null while the test area is collapsed, and the preview also while no track is
    // resolved.
    _resolve = test->resolveButton();
    _preview = test->preview();

    // Unlike the session card, the debug console is requested again at each redraw of the open VK
    // page and goes away with the old cards.
    QList<QWidget *> sections{settings, test};
    if (vk && _expanded && _services.vkDebugConsole)
        sections.append(_services.vkDebugConsole());
    _column->addWidget(new MusicSettingsPanelBody(sections));
}

#include "moc_music_links_panel.cpp"
