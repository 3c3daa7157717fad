/*
 * Offers buttons that send sample music requests through the core's debug emitters and shows what
 * the request coordinator makes of them. The constructor creates the lasting widgets once;
 * refresh() fills in whatever changes, on each notification of the coordinator and around each
 * action. A button builds an action and passes it to run(), which lets one action through at a
 * time by means of _busy. The action writes _status when it succeeds, run() writes _error when it
 * fails, and refresh() is what puts either on screen.
 */
#include "app/presentation/debug/widgets/music_dev_tools.h"

#include "app/presentation/shell_context.h"
#include "app/runtime/debug_event_emitters.h"
#include "app/runtime/desktop_core_facade.h"
#include "core/common/lumora_exception.h"
#include "features/debug/presentation/widgets/debug_info_row.h"
#include "features/debug/presentation/widgets/debug_selectable_text.h"
#include "features/music/application/music_request_coordinator.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One sample request of each provider, as a viewer would type it.
struct MusicDevSample {
    // The text fields point to string literals, so the copy of a sample that each click handler
    // keeps stays valid as long as the program runs.
    const char *labelKey;
    const char *icon;
    LumoraButtonVariant look;
    StreamPlatform platform;
    const char *provider;
    const char *request;
};

// The buttons appear in this order and take indices 0 to 3 of _requestButtons.
const MusicDevSample musicDevSamples[] = {
    {"ui.spotifyDebugTwitch_079e86", "assets/svg/music.svg", LumoraButtonVariant::primary, StreamPlatform::twitch,
     "Spotify", "Daft Punk - Get Lucky"},
    {"ui.youtubeDebugYouTube_614324", "assets/svg/video.svg", LumoraButtonVariant::secondary, StreamPlatform::youtube,
     "YouTube", "https://music.youtube.com/watch?v=dQw4w9WgXcQ"},
    {"ui.vkMusicDebugTikTok_db9fb6", "assets/svg/music.svg", LumoraButtonVariant::secondary, StreamPlatform::tiktok,
     "VK Music", "https://vk.com/audio-2001606540_105606540"},
    {"ui.yandexMusicDebugYouTube_04c838", "assets/svg/music.svg", LumoraButtonVariant::secondary,
     StreamPlatform::youtube, "Yandex Music", "https://music.yandex.ru/album/1193829/track/10994777"},
};

// A JSON object as a map with text keys; anything else gives none.
std::optional<Json> musicDevMap(const Json &value)
{
    // Lets a chain of lookups stop at the first level that is null or of another type, instead of
    // throwing from the next access.
    if (!value.is_object())
        return std::nullopt;
    return value;
}

// A missing key and a value that is not a string both give none. A blank string is still a value:
// three spaces come back as an empty string, so callers test for emptiness as well.
std::optional<QString> musicDevText(const Json &map, const char *key)
{
    const auto found = map.find(key);
    if (found == map.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>()).trimmed();
}

LumoraText::Style musicDevSmall()
{
    return [](const LumoraTextTheme &t) { return t.bodySmall; };
}

} // namespace

MusicDevTools::MusicDevTools(const ShellContext &context, DesktopCoreFacade &core, QWidget *parent)
    : QWidget(parent), _context(context), _core(&core)
{
    LumoraThemeScope &theme = context.theme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto heading = [&](const char *key) {
        column->addSpacing(4);
        column->addWidget(new LumoraText(
            theme, context.text(key), [](const LumoraTextTheme &t) { return t.labelLarge; }, LumoraTextColor::primary,
            this));
    };
    auto muted = [&](const char *key) {
        auto *text = new LumoraText(theme, context.text(key), musicDevSmall(), LumoraTextColor::muted, this);
        text->setWrap(true);
        column->addWidget(text);
    };
    column->addWidget(new LumoraText(
        theme, context.text("ui.musicQueueDebug_6dd8b9"), [](const LumoraTextTheme &t) { return t.titleSmall; },
        LumoraTextColor::primary, this));
    muted("ui.theseButtonsEmitTheSameEphemeralCore_e5271f");

    // An empty layout that holds the place between the introduction and the warning. refresh()
    // puts each new set of rows here, so they do not end up at the bottom of the column.
    _rows = new QVBoxLayout;
    _rows->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_rows);
    _disabledWarning = new LumoraText(theme, context.text("ui.songRequestsAreDisabledInMusicGeneral_3e2941"),
                                      musicDevSmall(), [](const LumoraTheme &t) { return t.palette().warning; }, this);
    _disabledWarning->setWrap(true);
    column->addWidget(_disabledWarning);

    // Read once, when the tab is built. The result is stored on the buttons below, where refresh()
    // combines it with _busy.
    const bool canEmit = core.debugEvents() != nullptr;
    heading("ui.singleRequest_f675a9");
    for (const MusicDevSample &sample : musicDevSamples) {
        auto *button = new LumoraButton(theme, context.text(sample.labelKey), sample.look, LumoraButtonSize::small, this);
        button->setLeadingIcon(QString::fromLatin1(sample.icon));
        button->setExpand(true);
        connect(button, &LumoraButton::clicked, this, [this, sample] {
            sendSingle(sample.platform, QString::fromUtf8(sample.provider), QString::fromUtf8(sample.request));
        });
        column->addWidget(button);
        _requestButtons.append(button);
    }
    heading("ui.queueTransitions_8727a0");
    auto *regression = new LumoraButton(theme, context.text("ui.yandexYouTubeSpotify_e23830"),
                                        LumoraButtonVariant::primary, LumoraButtonSize::medium, this);
    regression->setLeadingIcon(QStringLiteral("assets/svg/developer.svg"));
    regression->setExpand(true);
    connect(regression, &LumoraButton::clicked, this, [this] { sendRegressionQueue(); });
    column->addWidget(regression);
    auto *mixed = new LumoraButton(theme, context.text("ui.addMixedQueue5_d0c665"), LumoraButtonVariant::primary,
                                   LumoraButtonSize::medium, this);
    mixed->setLeadingIcon(QStringLiteral("assets/svg/music-queue.svg"));
    mixed->setExpand(true);
    connect(mixed, &LumoraButton::clicked, this, [this] { sendMixedQueue(); });
    column->addWidget(mixed);
    // These two follow the four samples, at indices 4 and 5, so that refresh() enables and
    // disables all six together.
    _requestButtons << regression << mixed;
    for (LumoraButton *button : std::as_const(_requestButtons))
        button->setProperty("lumoraCanEmit", canEmit);
    muted("ui.addsFiveUniqueRequestsFromFiveDebug_679450");

    _statusLine = new LumoraText(theme, QString(), musicDevSmall(), LumoraTextColor::muted, this);
    _statusLine->setWrap(true);
    column->addWidget(_statusLine);
    _errorLine = new LumoraText(theme, QString(), musicDevSmall(), LumoraTextColor::danger, this);
    _errorLine->setWrap(true);
    column->addWidget(_errorLine);

    auto *traceHeader = new QHBoxLayout;
    traceHeader->addWidget(new LumoraText(
        theme, context.text("ui.dazuzOrorTraceLatest40_bcbc3c"), [](const LumoraTextTheme &t) { return t.labelLarge; },
        LumoraTextColor::primary, this), 1);
    _clearTrace = new LumoraButton(theme, context.text("ui.clearTrace_06925f"), LumoraButtonVariant::secondary,
                                   LumoraButtonSize::small, this);
    _clearTrace->setLeadingIcon(QStringLiteral("assets/svg/trash.svg"));
    // The click looks the coordinator up through a guarded pointer to the core, so it does nothing
    // once the core or its coordinator is gone.
    QPointer<DesktopCoreFacade> target = _core;
    connect(_clearTrace, &LumoraButton::clicked, this, [target] {
        if (MusicRequestCoordinator *music = target ? target->musicRequestCoordinator() : nullptr)
            music->clearDebugTrace();
    });
    traceHeader->addWidget(_clearTrace);
    column->addLayout(traceHeader);
    _trace = new DebugSelectableText(
        theme, QString(),
        [](const LumoraTextTheme &t) {
            LumoraTextStyle mono = t.bodySmall;
            mono.height = 1.4;
            return mono;
        },
        LumoraTextColor::primary);
    QFont mono = _trace->font();
    // The hint guides Qt to a fixed-pitch font where the named family is not available.
    mono.setStyleHint(QFont::Monospace);
    mono.setFamilies({QStringLiteral("monospace")});
    _trace->setFont(mono);
    _trace->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    QScrollArea *traceBox = newLumoraScrollArea(theme, _trace, true, this);
    traceBox->setMaximumHeight(260);
    column->addWidget(traceBox);

    // Without a coordinator there is nothing to subscribe to, and the tab is then redrawn only
    // around its own actions.
    if (MusicRequestCoordinator *music = core.musicRequestCoordinator())
        connect(music, &MusicRequestCoordinator::changed, this, [this] { refresh(); });
    // Has to stay last: refresh() uses the rows layout, the warning, the buttons, both message
    // lines and the trace widgets without checking that they exist.
    refresh();
}

// Invalidates the tokens of actions still waiting, so they neither write _status nor redraw after
// the tab is gone.
MusicDevTools::~MusicDevTools() { _lifetime.dispose(); }

// Reads everything anew and copes with a missing core or coordinator, so it can run at any time
// once the constructor has created the widgets.
void MusicDevTools::refresh()
{
    LumoraThemeScope &theme = _context.theme;
    MusicRequestCoordinator *music = _core ? _core->musicRequestCoordinator() : nullptr;
    // The old rows disappear from view at once but are deleted from the event loop. Without the
    // hiding, old and new rows could show together for a moment.
    if (_rowsBody) {
        _rowsBody->hide();
        _rowsBody->deleteLater();
    }
    _rowTexts.clear();
    auto *body = new QWidget(this);
    _rowsBody = body;
    auto *rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    QList<DebugInfoRow *> infoRows;
    auto addRow = [&](const QString &label, const QString &value) {
        infoRows.append(new DebugInfoRow(theme, label, value, body));
        rows->addWidget(infoRows.last());
        _rowTexts.append(label + QStringLiteral(": ") + value);
    };
    // A missing coordinator counts as disabled, so the row says so and the warning below the rows
    // appears.
    const bool enabled = music && music->settings().enabled();
    addRow(_context.text("ui.requests_f7194e"),
           _context.text(enabled ? "ui.enabled_df174a" : "ui.disabled_f4f447"));
    QString playing = QStringLiteral("—");
    // The coordinator's own count is the fallback. With a count of 3 and an integer queueLength of
    // 5 the row says 5; if queueLength is missing or is text, it stays at 3.
    qint64 queued = music ? music->queuedCount() : 0;
    if (music) {
        const Json state = music->widgetState(false, true, 20);
        // A null or missing entry at either level leaves the dash. With the name "Get Lucky" and
        // the provider "Spotify" the row reads "Spotify · Get Lucky"; without a provider it is the
        // name alone, and without a name the dash stays.
        if (const std::optional<Json> nowPlaying = musicDevMap(state.value("nowPlaying", Json())))
            if (const std::optional<Json> track = musicDevMap(nowPlaying->value("track", Json()))) {
                const QString name = musicDevText(*track, "name").value_or(QString());
                const QString provider = musicDevText(*track, "providerLabel").value_or(QString());
                if (!name.isEmpty())
                    playing = provider.isEmpty() ? name : provider + QStringLiteral(" · ") + name;
            }
        const auto length = state.find("queueLength");
        if (length != state.end() && length->is_number_integer())
            queued = length->get<qint64>();
    }
    addRow(_context.text("ui.managedPlayback_d5c00a"), playing);
    addRow(_context.text("ui.queue_d325fc"),
           _context.text("ui.countQueued_24d0c9", {{QStringLiteral("count"), QString::number(queued)}}));
    // Trimmed before the test, so an error text of nothing but spaces adds no row, just like no
    // error at all.
    const QString linkError = _core ? _core->musicLinkLastError().value_or(QString()).trimmed() : QString();
    if (!linkError.isEmpty())
        addRow(_context.text("ui.lastLinkError_36ecc8"), linkError);
    const QString spotifyError = _core ? _core->spotifyDeviceLastError().value_or(QString()).trimmed() : QString();
    if (!spotifyError.isEmpty())
        addRow(_context.text("ui.lastSpotifyError_4d0091"), spotifyError);
    DebugInfoRow::align(infoRows);
    _rows->addWidget(body);
    _disabledWarning->setVisible(!enabled);

    // A button needs both: no action in progress and emitters present when the tab was built. The
    // end of an action therefore never enables a button that could not emit from the start.
    for (LumoraButton *button : std::as_const(_requestButtons))
        button->setEnabled(!_busy && button->property("lumoraCanEmit").toBool());
    _statusLine->setVisible(_status.has_value());
    _statusLine->setText(_status.value_or(QString()));
    _errorLine->setVisible(_error.has_value());
    _errorLine->setText(_error.value_or(QString()));

    const QStringList trace = music ? music->debugTrace() : QStringList();
    _clearTrace->setEnabled(!trace.isEmpty());
    // Shows the end of the trace, the last traceLinesShown entries. With a limit of 40, for
    // instance, 45 entries start at index 5, while 12 entries give -28, which is raised to 0 so
    // the whole trace is shown.
    _trace->setText(trace.isEmpty() ? _context.text("ui.noDazuzOrorEventsYet_216c49")
                                    : QStringList(trace.mid(std::max<qsizetype>(0, trace.size() - traceLinesShown)))
                                          .join(QLatin1Char('\n')));
}

// Reads back what refresh() set, so an empty trace gives the placeholder sentence and not an empty
// string.
QString MusicDevTools::traceText() const { return _trace->text(); }

// Asks relative to this tab, so the answer is right even while the tab or the panel around it is
// not on screen.
bool MusicDevTools::disabledWarningShown() const { return _disabledWarning->isVisibleTo(this); }

// The action is taken by value and so lives in this coroutine's frame. That matters because the
// action is itself a coroutine lambda: its captures sit in the function object and are read again
// after it resumes.
QCoro::Task<void> MusicDevTools::run(std::function<QCoro::Task<void>()> action)
{
    // A call during a running action is dropped, not queued.
    if (_busy)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _busy = true;
    _status.reset();
    _error.reset();
    // Takes the previous messages off the screen and disables the buttons before the wait begins.
    refresh();
    std::optional<QString> failure;
    try {
        co_await action();
    } catch (const std::exception &error) {
        // The message alone, without the error's class.
        const auto *own = dynamic_cast<const LumoraException *>(&error);
        // The program's own exceptions carry their message as a QString; the text of others is
        // decoded as UTF-8.
        failure = own ? own->message() : QString::fromUtf8(error.what());
    }
    if (!alive)
        co_return;
    if (failure) {
        // Keeps the two lines exclusive: after a failure only the error is shown.
        _error = failure;
        _status.reset();
    }
    // Must come before the refresh, which would otherwise draw the buttons disabled and leave them
    // so until the next redraw.
    _busy = false;
    refresh();
}

// Prepares both texts up front, so the action needs nothing from this tab but the place to write
// its result. That place is a plain pointer to _status, valid only while the token holds.
QCoro::Task<void> MusicDevTools::sendSingle(StreamPlatform platform, QString providerLabel, QString request)
{
    QPointer<DesktopCoreFacade> core = _core;
    const LifetimeToken alive = _lifetime.token();
    std::optional<QString> *status = &_status;
    const QString done = _context.text("ui.debugRequestEmittedThroughChat_1bd815",
                                       {{QStringLiteral("provider"), providerLabel},
                                        {QStringLiteral("platform"), displayLabel(platform)}});
    const QString notRunning = _context.text("ui.theCoreIsNotRunning_763c74");
    std::function<QCoro::Task<void>()> action = [core, platform, request, alive, status, done,
                                                 notRunning]() -> QCoro::Task<void> {
        DebugEventEmitters *emitters = core ? core->debugEvents() : nullptr;
        // The core may have gone between the click and this point. Thrown inside the action, the
        // error reaches run(), which shows it in the error line.
        if (!emitters)
            throw StateError(notRunning);
        co_await emitters->emitDebugMusicRequest(platform, request);
        // Written only after the emitter has finished, and only if the tab still exists; the
        // refresh at the end of run() then shows it.
        if (alive)
            *status = done;
    };
    // Not a coroutine itself: g++ 12 miscompiles capturing lambdas built
    // inside one.
    return run(std::move(action));
}

// Works like sendSingle() but sends the whole mixed queue in one emitter call, so the success text
// appears once, after that call has finished.
QCoro::Task<void> MusicDevTools::sendMixedQueue()
{
    QPointer<DesktopCoreFacade> core = _core;
    const LifetimeToken alive = _lifetime.token();
    std::optional<QString> *status = &_status;
    const QString done = _context.text("ui.mixedMusicQueue5EmittedThroughThe_99d01f");
    const QString notRunning = _context.text("ui.theCoreIsNotRunning_763c74");
    std::function<QCoro::Task<void>()> action = [core, alive, status, done, notRunning]() -> QCoro::Task<void> {
        DebugEventEmitters *emitters = core ? core->debugEvents() : nullptr;
        if (!emitters)
            throw StateError(notRunning);
        co_await emitters->emitDebugMusicMixedQueue();
        if (alive)
            *status = done;
    };
    // Not a coroutine itself: g++ 12 miscompiles capturing lambdas built
    // inside one.
    return run(std::move(action));
}

QCoro::Task<void> MusicDevTools::sendRegressionQueue()
{
    QPointer<DesktopCoreFacade> core = _core;
    // Taken before the action is built and captured by value, so the lambda can test whether the
    // tab exists without reaching through it.
    const LifetimeToken alive = _lifetime.token();
    std::optional<QString> *status = &_status;
    const QString done = _context.text("ui.yandexYouTubeSpotifyRegressionQueueEmittedPause_392fdc");
    const QString notRunning = _context.text("ui.theCoreIsNotRunning_763c74");
    std::function<QCoro::Task<void>()> action = [core, alive, status, done, notRunning]() -> QCoro::Task<void> {
        DebugEventEmitters *emitters = core ? core->debugEvents() : nullptr;
        if (!emitters)
            throw StateError(notRunning);
        co_await emitters->emitDebugMusicYandexYouTubeSpotifyQueue();
        if (alive)
            *status = done;
    };
    // Not a coroutine itself: g++ 12 miscompiles capturing lambdas built
    // inside one.
    return run(std::move(action));
}

#include "moc_music_dev_tools.cpp"
