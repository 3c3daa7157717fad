/*
 * Shows the Spotify account connection as a card: device line and account buttons when linked, a
 * prompt with a connect button when not. The constructor only sets up the empty card; apply()
 * builds the whole content anew from a State and swaps it in, so no widget is updated in place.
 * The member pointers to labels and buttons therefore refer to the latest content only. User input
 * leaves through the callbacks in Actions, and a new look comes from the next apply().
 */
#include "features/music/presentation/spotify_account_card.h"

#include <QHash>

#include "features/music_screen/presentation/music_service_connection_surface.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_section_title.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Makes a button whose label is the translation of `key`. The caller still has to place it in a
// layout; `parent` owns it.
LumoraButton *accountButton(const SpotifyScreenContext &context, const char *key, LumoraButtonVariant variant,
                            LumoraButtonSize size, const char *icon, const std::function<void()> &action, bool enabled,
                            QWidget *parent)
{
    auto *button = new LumoraButton(context.theme, context.tr(QString::fromLatin1(key)), variant, size, parent);
    button->setLeadingIcon(QString::fromLatin1(icon));
    // A button without a callback stays disabled whatever `enabled` says, so it never looks usable
    // while doing nothing.
    button->setEnabled(enabled && action);
    // An empty std::function would throw when called, hence no connection for it. With the button
    // as context object, the connection ends when the button is destroyed.
    if (action)
        QObject::connect(button, &LumoraButton::clicked, button, action);
    return button;
}

} // namespace

SpotifyAccountCard::SpotifyAccountCard(const SpotifyScreenContext &context, Actions actions, QWidget *parent)
    : QWidget(parent), _context(context), _actions(std::move(actions)), _card(new LumoraCard(context.theme, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_card);
    _card->setAccentStripe(true);
}

// Builds the text from its parameters alone. The first active device is named even if it is
// restricted, since this line reports and doesn't promise control.
QString SpotifyAccountCard::deviceLine(const SpotifyScreenContext &context, const SpotifyPrototypeStatus &status)
{
    const std::optional<SpotifyPrototypeDevice> active = status.firstActiveDevice();
    if (!active)
        return context.tr(QStringLiteral("ui.noActiveSpotifyDeviceOpenSpotifyDesktop_d32fa2"));
    // Spotify's device types in the streamer's language; a type it adds
    // later shows as Spotify names it.
    static const QHash<QString, QString> typeKeys{
        {QStringLiteral("computer"), QStringLiteral("ui.spotifyDeviceTypeComputer")},
        {QStringLiteral("smartphone"), QStringLiteral("ui.spotifyDeviceTypeSmartphone")},
        {QStringLiteral("tablet"), QStringLiteral("ui.spotifyDeviceTypeTablet")},
        {QStringLiteral("speaker"), QStringLiteral("ui.spotifyDeviceTypeSpeaker")},
        {QStringLiteral("tv"), QStringLiteral("ui.spotifyDeviceTypeTv")},
    };
    // A device without a type reads as "Spotify Connect", which isn't in the table and so is shown
    // untranslated.
    QString type = active->type.value_or(QStringLiteral("Spotify Connect"));
    // The lookup ignores case and outer spaces, so "Computer" finds the "computer" entry. The
    // table holds translation keys, not texts, because it is built once while the translation is
    // fetched on each call.
    if (const auto key = typeKeys.constFind(type.trimmed().toLower()); key != typeKeys.cend())
        type = context.tr(*key);
    return context.translator.text(QStringLiteral("ui.spotifyDeviceActiveLine"),
                                   {{QStringLiteral("name"), active->name}, {QStringLiteral("type"), type}});
}

// Builds the left part for a linked account and sets _name, _detail and, for premium accounts
// only, _premium. It relies on apply() having cleared these before.
QWidget *SpotifyAccountCard::linkedInfo(const SpotifyPrototypeStatus &status, QWidget *parent)
{
    auto *info = new QWidget(parent);
    auto *column = new QVBoxLayout(info);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    // A missing or blank display name gives the generic user label, so the row is never left
    // without a name.
    const QString name = status.displayName && !status.displayName->trimmed().isEmpty()
                             ? *status.displayName
                             : _context.tr(QStringLiteral("ui.spotifyUser_0cea70"));
    _name = new LumoraText(_context.theme, name, [](const LumoraTextTheme &t) { return t.titleSmall; },
                           LumoraTextColor::primary, info);
    nameRow->addWidget(_name, 0);
    nameRow->addWidget(new LumoraChip(_context.theme, _context.tr(QStringLiteral("ui.connected_c2f9b7")),
                                      LumoraChipTone::success, info));
    // Case is ignored, so "Premium" counts too. With any other product, or none, no chip is made
    // and _premium stays null.
    if (status.product.value_or(QString()).toLower() == QStringLiteral("premium")) {
        _premium = new LumoraChip(_context.theme, _context.tr(QStringLiteral("ui.premium_6c2f28")), LumoraChipTone::info,
                                  info);
        nameRow->addWidget(_premium);
    }
    nameRow->addStretch(1);
    column->addLayout(nameRow);
    _detail = new LumoraText(_context.theme, deviceLine(_context, status),
                             [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted, info);
    column->addWidget(_detail);
    return info;
}

// Builds the three buttons of a linked account and records them in the members. `busy` disables
// them together; a missing callback disables just its own.
QWidget *SpotifyAccountCard::linkedActions(bool busy, QWidget *parent)
{
    auto *actions = new QWidget(parent);
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The stretch comes before the buttons and takes the spare width, which pushes them to the end
    // of the row.
    row->addStretch(1);
    _open = accountButton(_context, "ui.openSpotify_82e4cd", LumoraButtonVariant::secondary, LumoraButtonSize::small,
                          "assets/svg/external-link.svg", _actions.openSpotify, !busy, actions);
    _refresh = accountButton(_context, "ui.refresh_56e3ba", LumoraButtonVariant::secondary, LumoraButtonSize::small,
                             "assets/svg/refresh.svg", _actions.refresh, !busy, actions);
    _disconnect = accountButton(_context, "ui.disconnect_ed28e0", LumoraButtonVariant::danger, LumoraButtonSize::small,
                                "assets/svg/unlink.svg", _actions.disconnect, !busy, actions);
    row->addWidget(_open);
    row->addWidget(_refresh);
    row->addWidget(_disconnect);
    return actions;
}

void SpotifyAccountCard::apply(const State &state)
{
    // Each branch below sets only the pointers of the widgets it creates. Clearing all of them
    // first keeps none pointing into the content about to be replaced: after a disconnect, for
    // example, _open, _refresh and _disconnect are null.
    _connect = _open = _refresh = _disconnect = nullptr;
    _premium = nullptr;
    _detail = _name = _message = nullptr;
    // Has no parent until it is handed to the card at the end, so the card keeps its former
    // content while the new one is being built.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new LumoraSectionTitle(_context.theme, QStringLiteral("Spotify"),
                                             _context.tr(QStringLiteral("ui.connectTheSpotifyPremiumAccountLumoraShould_dbfdba")),
                                             nullptr, content));
    QWidget *info = nullptr;
    QWidget *actions = nullptr;
    // No status at all is treated like an unlinked account.
    if (state.status && state.status->linked) {
        info = linkedInfo(*state.status, content);
        actions = linkedActions(state.busy, content);
    } else {
        // In this state _detail holds the prompt instead of the device line. Its text depends on
        // whether linking is enabled at all.
        _detail = new LumoraText(
            _context.theme,
            _context.tr(state.linkingEnabled ? QStringLiteral("ui.connectTheSpotifyPremiumAccountThatShould_c9c4f9")
                                             : QStringLiteral("ui.spotifyIsComingSoonAccountLinkingIs_9330b0")),
            [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted, content);
        _detail->setWrap(true);
        info = _detail;
        actions = new QWidget(content);
        auto *row = new QHBoxLayout(actions);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        // While connecting, the label changes to the waiting text and the button is disabled, so
        // the link can't be started twice from here. With linking disabled the button remains
        // visible but can't be clicked.
        _connect = accountButton(
            _context, state.connecting ? "ui.waitingForSpotify_2712a8" : "ui.connectSpotify_098751",
            LumoraButtonVariant::secondary, LumoraButtonSize::medium, "assets/svg/link.svg", _actions.connect,
            state.linkingEnabled && !state.busy && !state.connecting, actions);
        row->addWidget(_connect);
    }
    column->addWidget(new MusicServiceConnectionSurface(_context.theme, QStringLiteral("assets/svg/music.svg"),
                                                        spotifyGreen, info, actions, content));
    // One message at most is shown, and errorText takes precedence whenever it is set. With
    // errorText "A" and deviceError "B" only "A" appears; deviceError shows when errorText is
    // absent.
    const std::optional<QString> message = state.errorText ? state.errorText : state.deviceError;
    if (message && !message->isEmpty()) {
        _message = new LumoraText(_context.theme, *message, [](const LumoraTextTheme &t) { return t.bodySmall; },
                                  LumoraTextColor::danger, content);
        _message->setWrap(true);
        column->addWidget(_message);
    }
    // The null test covers a card that has no content yet, as on the first call. Hiding the old
    // content before the swap keeps it from showing beside the new one.
    if (QWidget *old = _card->content())
        old->hide();
    _card->setContent(content);
}

#include "moc_spotify_account_card.cpp"
