/*
 * Builds the page of one settings section, choosing its cards once, in the constructor. Each card
 * is created only when the service it works on is present in the given services, so a missing
 * service leaves its card out instead of being dereferenced as null. The finished list then goes
 * to a single panel group that fills the widget, and the same list remains readable through
 * cards().
 */
#include "features/settings/presentation/settings_section_content.h"

#include "features/settings/presentation/cards/appearance_settings_card.h"
#include "features/settings/presentation/cards/application_behavior_settings_card.h"
#include "features/settings/presentation/cards/application_update_settings_card.h"
#include "features/settings/presentation/cards/chat_behavior_settings_card.h"
#include "features/settings/presentation/cards/compact_overlay_settings_card.h"
#include "features/settings/presentation/cards/demo_data_settings_card.h"
#include "features/settings/presentation/cards/hotkeys_settings_card.h"
#include "features/settings/presentation/cards/language_settings_card.h"
#include "features/settings/presentation/cards/profile_settings_card.h"
#include "features/settings/presentation/cards/summary_settings_card.h"
#include "features/settings/presentation/cards/tts_settings_card.h"
#include "features/settings/presentation/cards/youtube_temporary_diagnostics_card.h"
#include "features/settings/presentation/rows/settings_panel_group.h"

#include "features/settings/application/settings_account_port.h"
#include "features/settings/application/settings_core_port.h"
#include "features/settings/application/settings_overlay_port.h"
#include "features/settings/application/settings_speech_port.h"
#include "features/settings/application/settings_summary_port.h"
#include "features/settings/application/settings_update_port.h"
#include "features/settings/application/settings_window_port.h"
#include "features/youtube/data/youtube_temporary_diagnostics.h"
#include "ui/design_system/theme/lumora_theme_controller.h"
#include "ui/localization/lumora_localization.h"

#include <QVBoxLayout>

SettingsSectionContent::SettingsSectionContent(const SettingsViewContext &context,
                                               const SettingsScreenServices &services, SettingsSection section,
                                               QWidget *parent)
    : QWidget(parent), _section(section)
{
    // One page shows one section for its whole life: the switch runs only here, so showing another
    // section takes a new widget. There is no default branch, which lets compilers that check enum
    // switches warn when a new section has no case.
    switch (section) {
    case SettingsSection::application:
        // The order of these appends is the order of the cards from top to bottom. Each check
        // stands alone, so without localization, for example, the page still has the appearance,
        // behavior and update cards, in that order.
        if (services.themes)
            _cards << new AppearanceSettingsCard(context, *services.themes, services.onAccentTap);
        if (services.localization)
            _cards << new LanguageSettingsCard(context, *services.localization);
        if (services.window)
            _cards << new ApplicationBehaviorSettingsCard(context, *services.window);
        if (services.updates)
            _cards << new ApplicationUpdateSettingsCard(context, *services.updates);
        break;
    case SettingsSection::hotkeys:
        if (services.core)
            _cards << new HotkeysSettingsCard(context, *services.core);
        break;
    case SettingsSection::streamWorkspace:
        if (services.core)
            _cards << new ChatBehaviorSettingsCard(context, *services.core);
        break;
    case SettingsSection::overlay:
        if (services.overlay)
            _cards << new CompactOverlaySettingsCard(context, *services.overlay);
        break;
    case SettingsSection::dataDiagnostics:
        // The two cards depend on different services, so this section can show both, either one or
        // none.
        if (services.diagnostics)
            _cards << new YouTubeTemporaryDiagnosticsCard(context, *services.diagnostics);
        if (services.core)
            _cards << new DemoDataSettingsCard(context, *services.core, services.onOpenStream);
        break;
    case SettingsSection::profile:
        if (services.account)
            _cards << new ProfileSettingsCard(context, *services.account);
        break;
    case SettingsSection::voiceTts:
        if (services.speech)
            _cards << new TtsSettingsCard(context, *services.speech);
        break;
    case SettingsSection::aiAssistant:
        if (services.summary)
            _cards << new SummarySettingsCard(context, *services.summary);
        break;
    // This section adds no card, so the panel group below receives an empty list.
    case SettingsSection::streamHistory:
        break;
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Must come after the switch, because the group is handed the list as it stands at this point.
    // Adding the group to the layout makes it a child of this widget, which then deletes it.
    layout->addWidget(new SettingsPanelGroup(_cards));
}

#include "moc_settings_section_content.cpp"
