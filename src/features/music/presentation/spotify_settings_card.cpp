/*
 * Shows two request rules as switches and keeps no setting of its own. A flip goes out through the
 * callback given for that row, and the value in force comes back through apply(), so the owner
 * must call it after a change and once at the start.
 */
#include "features/music/presentation/spotify_settings_card.h"

#include "features/music_screen/presentation/music_setting_row.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_section_title.h"
#include "ui/design_system/controls/lumora_switch.h"

#include <QVBoxLayout>

SpotifySettingsCard::SpotifySettingsCard(const SpotifyScreenContext &context,
                                         std::function<void(bool)> onAcceptSpotifyChanged,
                                         std::function<void(bool)> onAllowExplicitChanged, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new LumoraCard(context.theme, this);
    outer->addWidget(card);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new LumoraSectionTitle(context.theme, context.tr(QStringLiteral("ui.requests_f7194e")),
                                             context.tr(QStringLiteral("ui.spotifySpecificRulesSharedCommandsAndQueue_27b4a2")),
                                             nullptr, content));
    // The false here is only a starting value until the first apply(). The same holds for the row
    // below.
    auto *accept = new MusicToggleSettingRow(context.theme, context.tr(QStringLiteral("ui.acceptSpotifyRequests_d034ff")),
                                             context.tr(QStringLiteral("ui.allowTextSearchesFromLiveChatTo_2ded28")),
                                             false, std::move(onAcceptSpotifyChanged), content);
    // The row owns the switch; the card keeps a plain pointer so that apply() can reach it.
    _acceptSpotify = accept->toggle();
    column->addWidget(accept);
    auto *explicitTracks = new MusicToggleSettingRow(
        context.theme, context.tr(QStringLiteral("ui.allowExplicitTracks_14e939")),
        context.tr(QStringLiteral("ui.whenDisabledExplicitSpotifySearchResultsAre_460610")), false,
        std::move(onAllowExplicitChanged), content);
    _allowExplicit = explicitTracks->toggle();
    column->addWidget(explicitTracks);
    card->setContent(content);
}

// Both switches are written even if just one setting changed. This also undoes a flip that was not
// accepted: if the setting is still false, false is written over the switch's true.
void SpotifySettingsCard::apply(bool acceptSpotify, bool allowExplicit)
{
    _acceptSpotify->setValue(acceptSpotify);
    _allowExplicit->setValue(allowExplicit);
}

#include "moc_spotify_settings_card.cpp"
