/*
 * Builds the dialog that shows the linked YouTube account, the current broadcast and the others on
 * offer, and lets the user switch between them. `open` creates the content, wraps it in a scroll
 * area, hands it to the dialog shell and then gives the content its route, which `select` needs to
 * close the dialog. The content throws away its widget tree and builds a new one from the
 * connector's state on each facade change, so tiles are never updated in place. Pressing a tile's
 * button runs `select`, which awaits the runtime controller and closes the route only if the
 * connector then reports that broadcast.
 */
#include "app/presentation/connections/youtube_broadcast_details_dialog.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_dialog_surface.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "app/presentation/connections/connection_card_actions.h"
#include "app/presentation/connections/connection_panel.h"
#include "app/presentation/connections/connection_status_presentation.h"
#include "app/presentation/shell_context.h"
#include "app/runtime/platform_screen_facade.h"
#include "app/runtime/youtube_runtime_controller.h"
#include "features/youtube/data/youtube_platform_connector.h"
#include "ui/design_system/theme/stream_platform_colors.h"
#include "ui/localization/core_message_text.h"

#include <QDateTime>
#include <QTimeZone>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// For US English, "dddd, MMMM d, yyyy" becomes "MMM d, yyyy".
QString youtubeMediumDateFormat(const QLocale &locale)
{
    // The locale's long date without the weekday and with short month names.
    QString format = locale.dateFormat(QLocale::LongFormat);
    // The longest pattern goes first: removing the bare "dddd" at the start would leave its comma
    // and space behind in the date.
    format.remove(QStringLiteral("dddd, "));
    format.remove(QStringLiteral("dddd "));
    format.remove(QStringLiteral("dddd"));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    // A locale that puts the weekday last would otherwise keep the space that stood before it.
    return format.trimmed();
}

QString youtubeCapitalized(const QString &word)
{
    // Only the first character changes, so "unlisted" becomes "Unlisted"; an empty word comes back
    // as it is.
    return word.isEmpty() ? word : word.left(1).toUpper() + word.mid(1);
}

} // namespace

bool youtubeNeedsBroadcastSelection(const PlatformScreenFacade &facade)
{
    const YouTubePlatformConnector &connector = facade.youtubeRuntime().connector();
    // With a single broadcast this is false even while the connector waits for a choice, so
    // neither the dialog nor the card treats a list of one as a question for the user.
    return connector.needsBroadcastSelection() && !connector.selectedBroadcastId()
           && connector.broadcasts().size() > 1;
}

YouTubeLifecycleLabel youtubeLifecycleLabel(const ShellContext &context, const std::optional<QString> &status)
{
    // A missing status gets the "unknown" label, while a status that is present but unmatched
    // falls through to the last return.
    if (!status)
        return {context.text("ui.unknown_bc7819"), LumoraChipTone::neutral};
    const QString &value = *status;
    if (value == QStringLiteral("live"))
        return {context.text("ui.live_65c821"), LumoraChipTone::success};
    if (value == QStringLiteral("liveStarting"))
        return {context.text("ui.starting_7725e0"), LumoraChipTone::success};
    if (value == QStringLiteral("testing") || value == QStringLiteral("testStarting"))
        return {context.text("ui.testing_0820b3"), LumoraChipTone::success};
    if (value == QStringLiteral("ready"))
        return {context.text("ui.waiting_33d306"), LumoraChipTone::neutral};
    if (value == QStringLiteral("created"))
        return {context.text("ui.created_accf40"), LumoraChipTone::neutral};
    // A word such as "complete" matches none of the cases and is shown untranslated, exactly as
    // received.
    return {value, LumoraChipTone::neutral};
}

std::optional<QString> youtubeBroadcastTimeLine(const ShellContext &context, const YouTubeLiveBroadcast &broadcast)
{
    std::optional<UtcTime> time;
    QString label;
    // The first time present wins, and the label is chosen along with it. A broadcast scheduled
    // for 20:00 that actually started at 20:07 therefore still reads as scheduled for 20:00, even
    // while it is live.
    if (broadcast.scheduledStartTime) {
        time = broadcast.scheduledStartTime;
        label = context.text("ui.scheduled_1cd1bd");
    } else if (broadcast.actualStartTime) {
        time = broadcast.actualStartTime;
        label = context.text("ui.started_faa9e7");
    } else if (broadcast.publishedAt) {
        time = broadcast.publishedAt;
        label = context.text("ui.created_accf40");
    }
    if (!time)
        return std::nullopt;
    // Microseconds are cut down to the milliseconds Qt expects: 1700000000123456 becomes
    // 1700000000123. The value is read as UTC first and only then moved to the local zone, so the
    // date may differ from the UTC date near midnight.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(time->micros() / 1000, QTimeZone::utc()).toLocalTime();
    // The language the texts are in, not the system's.
    const QLocale locale = context.translator.locale();
    return label + QStringLiteral(": ") + locale.toString(local.date(), youtubeMediumDateFormat(locale))
           + QLatin1Char(' ') + locale.toString(local.time(), QLocale::ShortFormat);
}

// The tile is a snapshot: of the broadcast it keeps only the id, and labels, pills and the
// button's enabled state stay as built until the content replaces the tile. It holds the shell
// context by reference for painting, so the context must outlive it.
YouTubeBroadcastOptionTile::YouTubeBroadcastOptionTile(const ShellContext &context,
                                                       const YouTubeLiveBroadcast &broadcast, bool current, bool busy,
                                                       std::function<void()> onSelect, QWidget *parent)
    : QWidget(parent), _context(context), _broadcastId(broadcast.id), _current(current)
{
    LumoraThemeScope &theme = context.theme;
    // The broadcast id doubles as the object name, which lets a tile be looked up by id among its
    // parent's children.
    setObjectName(broadcast.id);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    auto *title = new LumoraText(
        theme, broadcast.title, [](const LumoraTextTheme &t) { return t.bodyMedium.withWeight(700); },
        LumoraTextColor::primary, this);
    letConnectionTextWrap(title);
    // Caps the title at two lines plus 2 pixels of slack. The line height loses its fraction
    // before it is doubled, so 20.8 gives 42.
    title->setMaximumHeight(2 * static_cast<int>(theme.theme().textTheme().bodyMedium.lineHeight()) + 2);
    column->addWidget(title);
    QList<ConnectionPill> pills;
    const YouTubeLifecycleLabel lifecycle = youtubeLifecycleLabel(context, broadcast.lifeCycleStatus);
    pills << ConnectionPill{lifecycle.text, lifecycle.tone, {}};
    // An absent and an empty privacy status are treated alike: neither adds a pill.
    if (broadcast.privacyStatus && !broadcast.privacyStatus->isEmpty())
        pills << ConnectionPill{youtubeCapitalized(*broadcast.privacyStatus), LumoraChipTone::neutral, {}};
    if (!broadcast.hasLiveChat())
        pills << ConnectionPill{context.text("ui.chatPending_2f94d7"), LumoraChipTone::info, {}};
    column->addWidget(newConnectionPillRow(theme, pills, this));
    if (const std::optional<QString> time = youtubeBroadcastTimeLine(context, broadcast)) {
        auto *timeLine = new LumoraText(
            theme, *time, [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted, this);
        timeLine->setObjectName(QStringLiteral("time"));
        column->addWidget(timeLine);
    }
    row->addLayout(column, 1);
    // The current broadcast gets a pill in place of the button, so it can't be selected again from
    // here.
    if (current) {
        row->addWidget(newConnectionPill(theme, {context.text("ui.current_4fc0e2"), LumoraChipTone::success, {}}, this),
                       0, Qt::AlignVCenter);
    } else {
        auto *select = new LumoraButton(theme, context.text("ui.select_859822"), LumoraButtonVariant::secondary,
                                        LumoraButtonSize::small, this);
        select->setObjectName(QStringLiteral("select"));
        // The button is dead while the runtime is busy or when no handler was passed. The state is
        // fixed here; the rebuild after the next facade change brings a fresh one.
        select->setEnabled(!busy && onSelect);
        connect(select, &LumoraButton::clicked, this, [onSelect] {
            if (onSelect)
                onSelect();
        });
        row->addWidget(select, 0, Qt::AlignVCenter);
    }
    // Colours are read from the theme at paint time, so a repaint is enough to follow a theme
    // change.
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

void YouTubeBroadcastOptionTile::paintEvent(QPaintEvent *)
{
    const LumoraTheme &theme = _context.theme.theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor edge = _current ? theme.accent() : theme.palette().border;
    painter.setPen(QPen(_current ? withAlpha(edge, 0.6) : edge, 1));
    painter.setBrush(_current ? withAlpha(theme.accent(), 0.08) : theme.palette().surface);
    const qreal radius = theme.components().tileRadius;
    // The half-pixel inset puts the 1-pixel pen on pixel centres: a tile 100 wide is outlined from
    // 0.5 to 99.5. Without it the border would be blurred and partly clipped at the edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

YouTubeBroadcastDetailsContent::YouTubeBroadcastDetailsContent(const ShellContext &context,
                                                               PlatformScreenFacade &facade, bool selectionMode,
                                                               QWidget *parent)
    : QWidget(parent), _context(context), _facade(facade), _selectionMode(selectionMode),
      _layout(new QVBoxLayout(this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    _facade.observeChanges(this, [this] { rebuild(); });
    // Fills the content before `open` places it in the scroll area, without waiting for a first
    // change.
    rebuild();
}

QList<YouTubeBroadcastOptionTile *> YouTubeBroadcastDetailsContent::tiles() const
{
    // Searches only the latest tree, so tiles of a replaced tree that still awaits deletion are
    // left out.
    return _inside ? _inside->findChildren<YouTubeBroadcastOptionTile *>() : QList<YouTubeBroadcastOptionTile *>();
}

// Builds a complete new tree next to the old one and swaps them at the end. Everything shown is
// read from the runtime and connector in this one pass, so the sections agree with each other.
void YouTubeBroadcastDetailsContent::rebuild()
{
    LumoraThemeScope &theme = _context.theme;
    YouTubeRuntimeController &runtime = _facade.youtubeRuntime();
    const YouTubePlatformConnector &connector = runtime.connector();
    const bool busy = runtime.busy();
    const PlatformConnection &connection = connector.connection();
    // The live session counts before the selection: if the session runs on A while B is already
    // selected, A is shown as current and B stays among the others.
    const std::optional<QString> currentId =
        connection.liveSessionId() ? connection.liveSessionId() : connector.selectedBroadcastId();
    std::optional<YouTubeLiveBroadcast> current;
    QList<YouTubeLiveBroadcast> others;
    // Splits the list by the current id. A repeated entry with that id is dropped rather than
    // offered as an alternative: ids A, B, A with A current give A as current and only B in the
    // others. Without a current id, every broadcast goes to the others.
    for (const YouTubeLiveBroadcast &broadcast : connector.broadcasts()) {
        if (currentId && broadcast.id == *currentId) {
            if (!current)
                current = broadcast;
        } else {
            others << broadcast;
        }
    }

    auto *inside = new QWidget(this);
    auto *column = new QVBoxLayout(inside);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    const YouTubeLinkState &link = connector.linkState();
    const std::optional<QString> name = link.bestName();
    // The singular text is used for exactly one scope; zero takes the plural like any other count.
    QList<ConnectionPill> accountPills{
        {name ? *name : QStringLiteral("YouTube"), LumoraChipTone::accent, {}},
        {_context.text(link.scopes.size() == 1 ? "ui.oauthScope" : "ui.oauthScopes",
                       {{QStringLiteral("count"), QString::number(link.scopes.size())}}),
         LumoraChipTone::neutral,
         {}}};
    column->addWidget(new ConnectionSection(theme, newConnectionPillRow(theme, accountPills),
                                            _context.text("ui.account_85dfa3"), std::nullopt,
                                            QStringLiteral("assets/svg/settings.svg"), inside));

    const QPointer<YouTubeBroadcastDetailsContent> self(this);
    // Makes one handler per tile and copies the id into it, because the loop variable it comes
    // from is gone by the time of a click. The guarded pointer turns a late call into a no-op once
    // the content has been destroyed.
    const auto selectHandler = [self](const QString &id) {
        return [self, id] {
            if (self)
                startConnectionAction(self->select(id));
        };
    };
    QWidget *currentBlock = nullptr;
    if (current) {
        currentBlock = new YouTubeBroadcastOptionTile(_context, *current, true, busy, {});
    } else {
        // An id may be known although the list has no broadcast for it, for example before the
        // list is loaded; the id itself is then shown. The other text is for no id at all.
        const QString line = currentId ? _context.text("ui.connectedStreamId_6bafff", {{QStringLiteral("id"), *currentId}})
                                       : _context.text("ui.noBroadcastSelectedYet_4bd956");
        auto *text = new LumoraText(
            theme, line, [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
        text->setObjectName(QStringLiteral("currentLine"));
        currentBlock = text;
    }
    column->addWidget(new ConnectionSection(theme, currentBlock, _context.text("ui.currentBroadcast_0b3be0"),
                                            _context.text("ui.thisIsTheStreamLumoraIsCurrently_59a4f1"),
                                            QStringLiteral("assets/svg/video.svg"), inside));

    auto *list = new QWidget;
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(8);
    auto *refresh = new LumoraButton(theme,
                                     busy ? _context.text("ui.refreshing_961411") : _context.text("ui.refreshList_7fe6bb"),
                                     LumoraButtonVariant::secondary, LumoraButtonSize::small, list);
    refresh->setObjectName(QStringLiteral("refreshList"));
    refresh->setLeadingIcon(QStringLiteral("assets/svg/refresh.svg"));
    refresh->setEnabled(!busy);
    // The click handler keeps this raw pointer, so the runtime controller must outlive the button.
    YouTubeRuntimeController *runtimePointer = &runtime;
    connect(refresh, &LumoraButton::clicked, list,
            [runtimePointer] { startConnectionAction(runtimePointer->refreshBroadcastChoices()); });
    listLayout->addWidget(refresh, 0, Qt::AlignRight);
    if (others.isEmpty()) {
        auto *empty = new LumoraText(theme,
                                     current ? _context.text("ui.noOtherBroadcastsAvailable_d40e0d")
                                             : _context.text("ui.noSelectableBroadcastsFoundTryRefreshList_134140"),
                                     [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted, list);
        empty->setObjectName(QStringLiteral("emptyLine"));
        listLayout->addWidget(empty);
    }
    for (const YouTubeLiveBroadcast &broadcast : others)
        listLayout->addWidget(new YouTubeBroadcastOptionTile(_context, broadcast, false, busy, selectHandler(broadcast.id), list));
    const std::optional<PlatformConnection> youtube = _facade.connectionFor(StreamPlatform::youtube);
    // Held back while a choice is needed, as on the card, because the list above already tells the
    // user what to do.
    if (youtube && youtube->lastError() && !youtubeNeedsBroadcastSelection(_facade)) {
        auto *error = new LumoraText(
            theme, coreMessageText(_context.translator, *youtube->lastError()),
            [](const LumoraTextTheme &t) { return t.bodySmall; },
            [](const LumoraTheme &t) { return t.palette().warning; }, list);
        error->setObjectName(QStringLiteral("errorLine"));
        letConnectionTextWrap(error);
        listLayout->addWidget(error);
    }
    column->addWidget(new ConnectionSection(
        theme, list, _context.text("ui.availableBroadcasts_c53de3"),
        _selectionMode ? _context.text("ui.selectOneStreamToStartListeningOlder_4b6de0")
                       : _context.text("ui.switchToADifferentStreamWheneverYou_13905f"),
        QStringLiteral("assets/svg/video.svg"), inside));

    // A rebuild can be set off by a click on a button inside the old tree, so that tree must
    // survive until control is back in the event loop. Hiding it at once keeps the two trees from
    // showing together until then. On the first build there is nothing to retire.
    if (_inside) {
        _inside->hide();
        _inside->deleteLater();
    }
    _inside = inside;
    _layout->addWidget(inside);
}

// The id is taken by value because the coroutine goes on after the caller's string may be gone.
QCoro::Task<void> YouTubeBroadcastDetailsContent::select(QString broadcastId)
{
    YouTubeRuntimeController &runtime = _facade.youtubeRuntime();
    // Checked again although the button is disabled when busy: the tile reflects the state at its
    // last rebuild, and the runtime may have become busy since.
    if (runtime.busy())
        co_return;
    const QPointer<YouTubeBroadcastDetailsContent> self(this);
    co_await runtime.selectBroadcast(broadcastId);
    // The content may have been destroyed during the wait, so `self` has to be tested before any
    // member, `_route` included. A dialog the user has already closed is left alone.
    if (!self || !_route || _route->isClosed())
        co_return;
    const YouTubePlatformConnector &connector = runtime.connector();
    // Both the selection and the live session must have moved to the requested id. If B is
    // selected but the session is still on A, or there is no session, the dialog stays open.
    if (connector.selectedBroadcastId() == broadcastId && connector.connection().liveSessionId() == broadcastId)
        _route->close();
}

// `selectionMode` changes only the wording here and in the content; the tiles and actions are the
// same in both modes.
LumoraDialogRoute *YouTubeBroadcastDetailsDialog::open(QWidget *context, const ShellContext &shell,
                                                       PlatformScreenFacade &facade, bool selectionMode)
{
    auto *content = new YouTubeBroadcastDetailsContent(shell, facade, selectionMode);
    LumoraDialogOptions options;
    options.title = selectionMode ? shell.text("ui.chooseAYouTubeBroadcast_515423") : shell.text("ui.youtubeDetails_467f42");
    options.subtitle = selectionMode ? shell.text("ui.weFoundSeveralYouTubeBroadcastsChooseThe_d9107c")
                                     : shell.text("ui.yourConnectedChannelCurrentStreamAndAvailable_7e2e85");
    options.icon = QStringLiteral("assets/svg/youtube.svg");
    options.accentColor = streamPlatformColor(StreamPlatform::youtube);
    options.maxWidth = 620;
    options.maxHeight = 660;
    options.showCloseButton = true;
    options.content = newConnectionDialogScroll(shell.theme, content);
    LumoraDialogRoute *route = LumoraDialogShell::show(context, shell.theme, std::move(options));
    // The route exists only once the dialog is shown, so it is handed over afterwards. Until then
    // `select` could switch the broadcast but not close the dialog.
    content->setRoute(route);
    return route;
}

QCoro::Task<void> YouTubeBroadcastDetailsDialog::show(QWidget *context, const ShellContext &shell,
                                                      PlatformScreenFacade &facade, bool selectionMode)
{
    LumoraDialogRoute *route = open(context, shell, facade, selectionMode);
    // The route is used only before the wait begins, so nothing here touches it after the dialog
    // has closed.
    auto finished = route->finished();
    co_await finished;
}

#include "moc_youtube_broadcast_details_dialog.cpp"
