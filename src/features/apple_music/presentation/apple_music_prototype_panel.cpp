/*
 * Draws the Apple Music page as two cards and builds both anew from the controller's state on
 * every change. The constructor makes the parts that live as long as the panel, draws once and
 * then starts the controller. After that the buttons call the controller, and its changed signal
 * leads back to redraw(). Each redraw moves the player view, the artwork and the search field out
 * of the old cards before those are destroyed, and places them in the new ones where they are
 * needed. Pointers to buttons, chips and the surface therefore refer to the latest build only.
 */
#include "features/apple_music/presentation/apple_music_prototype_panel.h"

#include "features/music_screen/presentation/music_diagnostics_header.h"
#include "features/music_screen/presentation/music_settings_panel_body.h"
#include "ui/design_system/controls/lumora_focus_return.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/images/lumora_network_image.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_section_title.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/localization/core_message_text.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The dark surface the player page sits on.
class AppleMusicPlayerSurface final : public QWidget {
public:
    // Adding the content to the layout makes it a child of this surface, so deleting the surface
    // would delete the content too unless release() runs first.
    explicit AppleMusicPlayerSurface(QWidget *content) : _content(content)
    {
        setObjectName(QStringLiteral("appleMusicPlayerSurface"));
        setFixedHeight(260);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    }
    void release()
    {
        // The player view belongs to the controller: it leaves with this surface gone.
        if (_content && layout()) {
            layout()->removeWidget(_content);
            _content->hide();
            _content->setParent(nullptr);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The fill shows behind the spinner and wherever the content leaves its area unpainted.
        QPainter painter(this);
        painter.fillRect(rect(), AppleMusicPrototypeController::pageBackground);
    }

private:
    // Guarded, because the content can be destroyed elsewhere while the surface still exists.
    QPointer<QWidget> _content;
};

} // namespace

AppleMusicPrototypePanel::AppleMusicPrototypePanel(const MusicViewContext &context, AppleMusicCore core,
                                                   AppleMusicPlayerViewFactory viewFactory, LumoraImageLoader *images,
                                                   QWidget *parent)
    : QWidget(parent), _context(context),
      _controller(std::make_unique<AppleMusicPrototypeController>(core, context.clock, std::move(viewFactory)))
{
    setObjectName(QStringLiteral("appleMusicPanel"));
    // The artwork belongs to the panel and starts hidden, since it has a place in a layout only
    // while a track title is shown. redraw() moves it into the track row and takes it back.
    _artwork = new QWidget(this);
    _artwork->setObjectName(QStringLiteral("appleMusicArtwork"));
    _artwork->setFixedSize(48, 48);
    _artwork->hide();
    _artworkIcon = new LumoraIconTile(_context.theme, QStringLiteral("assets/svg/music.svg"), 48, 22, _artwork);
    _artworkIcon->setGeometry(0, 0, 48, 48);
    if (images) {
        // Drawn over the tile only once it has a picture.
        _artworkImage = new LumoraNetworkImage(*images, _artwork);
        _artworkImage->setGeometry(0, 0, 48, 48);
        _artworkImage->setFit(LumoraImageFit::cover);
        _artworkImage->setRetryPolicy(std::chrono::seconds(15), 2);
        _artworkImage->hide();
    }
    // The panel is made the parent at once: the field enters a layout only in an expanded test
    // card and needs an owner the rest of the time.
    _search = new LumoraTextField(_context.theme, std::nullopt);
    _search->setParent(this);
    _search->input()->setLeadingIcon(QStringLiteral("assets/svg/search.svg"));
    _search->input()->setPlaceholder(sampleSearch());
    // The sample is the text as well as the placeholder, so a search can be played without typing,
    // and the hint is still there after the field is cleared.
    _search->input()->setText(sampleSearch());
    connect(_search->input(), &LumoraInput::submitted, this, [this](const QString &text) {
        // A QCoro task starts when it is called and runs on after the returned object is dropped,
        // so nothing is awaited in this handler.
        QCoro::Task<void> playing = _controller->searchPlay(text);
        Q_UNUSED(playing);
    });
    // The column holds one item at a time, the body with both cards, which each redraw replaces.
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    // Connected before initialize(), so that changes signalled while the controller starts are
    // drawn. The direct redraw() fills the page with the state from before the start.
    connect(_controller.get(), &AppleMusicPrototypeController::changed, this, [this] { redraw(); });
    redraw();
    QCoro::Task<void> starting = _controller->initialize();
    Q_UNUSED(starting);
}

// The player view must leave the widget tree before the controller that owns it is disposed. The
// controller member is then destroyed ahead of the QWidget base, which deletes the remaining child
// widgets last.
AppleMusicPrototypePanel::~AppleMusicPrototypePanel()
{
    if (auto *surface = static_cast<AppleMusicPlayerSurface *>(_surface.data()))
        surface->release();
    _controller->dispose();
}

// Redraws even when the value stays the same.
void AppleMusicPrototypePanel::setExpanded(bool expanded)
{
    _expanded = expanded;
    redraw();
}

// Returns the state chips of the account card. The "experimental" chip sits in the section title,
// outside this row, and is not among them.
QList<LumoraChip *> AppleMusicPrototypePanel::chips() const
{
    return _chipRow ? _chipRow->findChildren<LumoraChip *>() : QList<LumoraChip *>();
}

// Runs for every changed signal and every setExpanded(), so a widget that has to keep its state
// must be a member that is moved here, not one that is created here.
void AppleMusicPrototypePanel::redraw()
{
    // The search field moves into the new test card: Enter there keeps the caret.
    const LumoraFocusKeeper typing(_search);
    // The cast holds because _surface is assigned nothing but an AppleMusicPlayerSurface. After a
    // collapsed draw it may still point to the old surface waiting for deletion, and releasing
    // that one again changes nothing.
    if (auto *surface = static_cast<AppleMusicPlayerSurface *>(_surface.data()))
        surface->release();
    // The old track row is the artwork's parent and would take it along when it is deleted.
    _artwork->hide();
    _artwork->setParent(this);
    // takeAt() gives up the item but leaves the widget alive, so both need to be deleted; it
    // returns null once the column is empty, which ends the loop.
    while (QLayoutItem *old = _column->takeAt(0)) {
        if (QWidget *widget = old->widget()) {
            widget->hide();
            // Deferred, because a redraw can start inside the click handler of a button in these
            // very cards. Hiding first keeps old and new cards from showing together until the
            // event loop runs.
            widget->deleteLater();
        }
        delete old;
    }
    // The old cards are only marked for deletion at this point, so the field can still be moved
    // out of them in time.
    _search->setParent(this);
    LumoraThemeScope &theme = _context.theme;
    AppleMusicPrototypeController &controller = *_controller;
    // One reading of these flags serves both cards, so their chips and buttons agree within a
    // draw.
    const bool configured = controller.isConfigured();
    const bool busy = controller.isBusy();
    const bool ready = controller.isReady();
    const auto detached = [](QCoro::Task<void> task) { Q_UNUSED(task); };

    // Account card.
    auto *account = new LumoraCard(theme);
    auto *accountBody = new QWidget;
    auto *accountColumn = new QVBoxLayout(accountBody);
    accountColumn->setContentsMargins(0, 0, 0, 0);
    accountColumn->setSpacing(12);
    accountColumn->addWidget(new LumoraSectionTitle(
        theme, QStringLiteral("Apple Music"),
        _context.tr(QStringLiteral("ui.appleMusicFullTracksCannotPlayHere")),
        new LumoraChip(theme, _context.tr(QStringLiteral("ui.experimental_b718f8")), LumoraChipTone::warning)));
    auto *chipRow = new QWidget;
    auto *chips = new LumoraWrapLayout(Qt::AlignLeft, 8, 8, chipRow);
    chips->addWidget(new LumoraChip(theme,
                                    _context.tr(configured ? QStringLiteral("ui.configured_668c5f")
                                                           : QStringLiteral("ui.notConfigured_811931")),
                                    configured ? LumoraChipTone::success : LumoraChipTone::warning));
    // A failed status call brings no page: the chip says so instead of "loading".
    const bool failed = controller.statusFailed();
    // Ready is tested before failed, and failed before loading: with both ready and failed set,
    // the chip reads as ready in the info tone.
    chips->addWidget(new LumoraChip(theme,
                                    _context.tr(ready    ? QStringLiteral("ui.playerReady_7882bf")
                                                : failed ? QStringLiteral("ui.appleMusicPlayerUnavailable")
                                                         : QStringLiteral("ui.playerLoading_f93d3d")),
                                    ready ? LumoraChipTone::info : failed ? LumoraChipTone::danger : LumoraChipTone::neutral));
    chips->addWidget(new LumoraChip(theme,
                                    _context.tr(controller.isAuthorized() ? QStringLiteral("ui.authorized_991f4c")
                                                                          : QStringLiteral("ui.notAuthorized_98c072")),
                                    controller.isAuthorized() ? LumoraChipTone::success : LumoraChipTone::neutral));
    _chipRow = chipRow;
    accountColumn->addWidget(chipRow);
    if (!configured) {
        auto *note = new LumoraText(theme, _context.tr(QStringLiteral("ui.appleMusicIsNotConfiguredOnThe_5f7ddc")),
                                    [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
        note->setObjectName(QStringLiteral("appleMusicNotConfigured"));
        note->setWrap(true);
        accountColumn->addWidget(note);
        // Cleared by hand, because the buttons of the last draw live until the event loop runs and
        // the accessors would return them until then.
        _authorize = nullptr;
        _reload = nullptr;
    } else {
        auto *buttons = new QWidget;
        auto *row = new LumoraWrapLayout(Qt::AlignLeft, 8, 8, buttons);
        _authorize = new LumoraButton(theme,
                                      _context.tr(controller.isAuthorized() ? QStringLiteral("ui.authorizeAgain_5f20d0")
                                                                            : QStringLiteral("ui.connectAppleMusic_7d79cc")),
                                      LumoraButtonVariant::primary, LumoraButtonSize::medium);
        _authorize->setObjectName(QStringLiteral("appleMusicAuthorize"));
        _authorize->setLeadingIcon(QStringLiteral("assets/svg/link.svg"));
        // Connecting needs a loaded player page as well as an idle controller.
        _authorize->setEnabled(ready && !busy);
        connect(_authorize, &LumoraButton::clicked, this, [this, detached] { detached(_controller->authorize()); });
        row->addWidget(_authorize);
        _reload = new LumoraButton(theme, _context.tr(QStringLiteral("ui.reloadPlayer_b93fa1")),
                                   LumoraButtonVariant::secondary, LumoraButtonSize::medium);
        _reload->setObjectName(QStringLiteral("appleMusicReload"));
        _reload->setLeadingIcon(QStringLiteral("assets/svg/reload.svg"));
        // Reloading does not wait for a ready player, so a page that failed to load can be started
        // again.
        _reload->setEnabled(!busy);
        connect(_reload, &LumoraButton::clicked, this, [this, detached] { detached(_controller->reloadPlayer()); });
        row->addWidget(_reload);
        accountColumn->addWidget(buttons);
    }
    // Outside the configured branch, so a message from the controller shows on an unconfigured
    // page too.
    if (const std::optional<QString> &message = controller.message()) {
        auto *text = new LumoraText(theme, coreMessageText(_context.translator, *message),
                                    [](const LumoraTextTheme &t) { return t.bodySmall; },
                                    LumoraTextColor::danger);
        text->setObjectName(QStringLiteral("appleMusicMessage"));
        text->setWrap(true);
        accountColumn->addWidget(text);
    }
    account->setContent(accountBody);

    // Test card.
    auto *test = new LumoraCard(theme);
    auto *testBody = new QWidget;
    auto *testColumn = new QVBoxLayout(testBody);
    testColumn->setContentsMargins(0, 0, 0, 0);
    testColumn->setSpacing(12);
    // Stays an empty function while nothing is configured, so the header gets no action that would
    // expand the card.
    std::function<void()> toggle;
    if (configured)
        toggle = [this] { setExpanded(!_expanded); };
    testColumn->addWidget(new MusicDiagnosticsHeader(
        _context, _context.tr(QStringLiteral("ui.playbackTest_a4d05d")),
        _context.tr(QStringLiteral("ui.openTheExperimentalPlayerOnlyWhenYou_cd5705")), _expanded, toggle));
    // Only the expanded branch makes a Play button, so the pointer must not keep the one from the
    // last draw.
    _play = nullptr;
    // setExpanded(true) may be called on an unconfigured page. The flag is then remembered, and
    // the test area appears with the first redraw after the configuration is there.
    if (_expanded && configured) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(_search, 1);
        // Undoes the hide() of a collapsed draw.
        _search->show();
        // Shared by the three playback buttons, which are all enabled under the same condition.
        // The captures are references to locals, so the helper must not outlive this call.
        const auto button = [&](const char *key, LumoraButtonVariant variant, const char *icon, const char *name) {
            auto *b = new LumoraButton(theme, _context.tr(QString::fromLatin1(key)), variant, LumoraButtonSize::medium);
            b->setObjectName(QString::fromLatin1(name));
            b->setLeadingIcon(QString::fromLatin1(icon));
            b->setEnabled(ready && !busy);
            row->addWidget(b, 0, Qt::AlignBottom);
            return b;
        };
        _play = button("ui.play_5d12bd", LumoraButtonVariant::primary, "assets/svg/play.svg", "appleMusicPlay");
        // The text is read at the moment of the click, not when the button is built.
        connect(_play, &LumoraButton::clicked, this,
                [this, detached] { detached(_controller->searchPlay(_search->input()->text())); });
        LumoraButton *pause =
            button("ui.pause_781961", LumoraButtonVariant::secondary, "assets/svg/pause.svg", "appleMusicPause");
        connect(pause, &LumoraButton::clicked, this, [this, detached] { detached(_controller->pause()); });
        LumoraButton *next =
            button("ui.next_bc9819", LumoraButtonVariant::secondary, "assets/svg/skip-next.svg", "appleMusicNext");
        connect(next, &LumoraButton::clicked, this, [this, detached] { detached(_controller->next()); });
        testColumn->addLayout(row);
        if (controller.title()) {
            auto *track = new QWidget;
            track->setObjectName(QStringLiteral("appleMusicTrack"));
            auto *trackRow = new QHBoxLayout(track);
            trackRow->setContentsMargins(0, 0, 0, 0);
            trackRow->setSpacing(12);
            // A missing address and one of blanks only are treated alike: " " trims to an empty
            // string, the image is hidden, the icon tile shows, and no load is started.
            const QString artwork = controller.artworkUrl().value_or(QString()).trimmed();
            if (_artworkImage) {
                _artworkImage->setVisible(!artwork.isEmpty());
                if (!artwork.isEmpty())
                    _artworkImage->setUrl(artwork);
            }
            trackRow->addWidget(_artwork, 0, Qt::AlignTop);
            _artwork->show();
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(new LumoraText(theme, *controller.title(),
                                            [](const LumoraTextTheme &t) { return t.titleSmall; },
                                            LumoraTextColor::primary));
            // An absent artist and an empty one both leave the line out.
            if (!controller.artist().value_or(QString()).isEmpty())
                texts->addWidget(new LumoraText(theme, *controller.artist(),
                                                [](const LumoraTextTheme &t) { return t.bodySmall; },
                                                LumoraTextColor::muted));
            trackRow->addLayout(texts, 1);
            testColumn->addWidget(track);
        }
        QWidget *content = nullptr;
        // Until the view exists, is initialized and has a widget, a spinner takes its place; a
        // later redraw swaps the page in.
        if (controller.view() && controller.view()->isInitialized() && controller.view()->widget()) {
            content = controller.view()->widget();
            // Needed because release() hid the widget when it left the previous surface.
            content->show();
        } else {
            auto *holder = new QWidget;
            auto *centre = new QVBoxLayout(holder);
            centre->addWidget(new LumoraSpinner(theme, 20, 2, holder), 0, Qt::AlignCenter);
            content = holder;
        }
        auto *surface = new AppleMusicPlayerSurface(content);
        // Remembered so that the next redraw, or the destructor, can release the content first.
        _surface = surface;
        testColumn->addWidget(surface);
    } else {
        // The field is now a child of the panel without a layout, and would be drawn over the
        // cards if it stayed visible. Its text is kept for the next expansion.
        _search->hide();
    }
    test->setContent(testBody);
    _column->addWidget(new MusicSettingsPanelBody({account, test}));
}

#include "moc_apple_music_prototype_panel.cpp"
