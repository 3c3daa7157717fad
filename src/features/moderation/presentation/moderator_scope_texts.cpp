/*
 * Turns a moderator scope into the localization keys of its label and description, and into the
 * translated texts. All lookups go through one constant table indexed by the scope's numeric
 * value, and the translating functions build on the key functions.
 */
#include "features/moderation/presentation/moderator_scope_texts.h"

#include "ui/localization/translator.h"

#include <array>

namespace {

struct ModeratorScopeTextKeys {
    const char *label;
    const char *description;
};

// Row n belongs to the scope whose numeric value is n, so a change to the enum's order needs the
// same change here. A scope's value must lie between 0 and 9, since the index is not
// range-checked.
constexpr std::array<ModeratorScopeTextKeys, 10> moderatorScopeTextKeys{{
    {"ui.viewMessages_e55727", "ui.seeTheLiveModeratorTimelineAndOpen_f85419"},
    {"ui.hideRestoreMessages_0f0fbd", "ui.hideIndividualMessagesFromPublicOutputsAnd_39eac0"},
    {"ui.markSpoilers_6c1a82", "ui.markMessagesAsSpoilersOrRestoreSpoiler_8ff3d7"},
    {"ui.manageTTS_a46b6f", "ui.clearTheTTSQueueAndWhenChat_a52f9d"},
    {"ui.skipCurrentTTS_ad87d1", "ui.stopTheLineThatIsCurrentlyBeing_7b816a"},
    {"ui.renameUsers_b17481", "ui.setAResolvedPublicDisplayNameFor_88b1b4"},
    {"ui.manageUserPolicies_c79ac8", "ui.changeWidgetVisibilityAndStreamerViewPolicy_ed8e18"},
    {"ui.manageImportantMessages_b89028", "ui.addMessagesToImportantAndRemoveThem_4cf602"},
    {"ui.managePin_43c405", "ui.createReplaceAndRemoveTheCurrentPinned_394082"},
    {"ui.manageUserVoice_7e8300", "ui.assignAnIndividualTTSVoiceToA_ffe6fc"},
}};

} // namespace

QString moderatorScopeLabelKey(ModeratorScope scope)
{
    return QString::fromLatin1(moderatorScopeTextKeys[static_cast<std::size_t>(scope)].label);
}

QString moderatorScopeDescriptionKey(ModeratorScope scope)
{
    return QString::fromLatin1(moderatorScopeTextKeys[static_cast<std::size_t>(scope)].description);
}

QString moderatorScopeLabel(ModeratorScope scope, const Translator &translator)
{
    return translator.text(moderatorScopeLabelKey(scope));
}

QString moderatorScopeDescription(ModeratorScope scope, const Translator &translator)
{
    return translator.text(moderatorScopeDescriptionKey(scope));
}
