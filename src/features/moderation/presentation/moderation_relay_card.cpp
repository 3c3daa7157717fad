/*
 * Builds two cards of the moderation page: one for the relay's state with a refresh button, one
 * for a failed load with a retry button. Both take their state once, in the constructor, so
 * showing a change means building a new card. The relay card first maps the status to a chip, a
 * tone, a text and an icon, then fills its widgets from that mapping. Either button is enabled
 * only when no load runs and a callback was given.
 */
#include "features/moderation/presentation/moderation_relay_card.h"

#include "features/moderation/presentation/moderation_view_parts.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// How one status looks: `chip` and `text` are translation keys, `icon` is an asset path. The
// pointers refer to string literals, so copies of the struct stay valid and nothing has to be
// freed.
struct RelayStatusLook {
    const char *chip;
    LumoraChipTone tone;
    const char *text;
    const char *icon;
};

// `error` leaves the switch for the return at the end, which also serves a value outside the enum.
// Without a default case the compiler can warn when a new status is not handled.
RelayStatusLook relayStatusLook(ModerationRelayStatus status)
{
    switch (status) {
    case ModerationRelayStatus::stopped:
        return {"ui.relayStopped_3e5d7b", LumoraChipTone::neutral, "ui.remoteModerationIsNotConnectedRightNow_1ebd74",
                "assets/svg/cloud.svg"};
    case ModerationRelayStatus::connecting:
        return {"ui.relayConnecting_394004", LumoraChipTone::info,
                "ui.lumoraIsEstablishingTheRemoteModerationChannel_b784d4", "assets/svg/sync.svg"};
    case ModerationRelayStatus::connected:
        return {"ui.relayConnected_8d50c1", LumoraChipTone::success,
                "ui.remoteModeratorCommandsCanReachThisLumora_4f5a37", "assets/svg/cloud.svg"};
    case ModerationRelayStatus::error:
        break;
    }
    return {"ui.relayUnavailable_24d4fb", LumoraChipTone::danger, "ui.couldNotReachTheModerationRelay_29f03b",
            "assets/svg/cloud.svg"};
}

} // namespace

ModerationRelayCard::ModerationRelayCard(const ModerationViewContext &context, ModerationRelayStatus status,
                                         const std::optional<QString> &relayError, bool isLoading,
                                         std::function<void()> refresh, QWidget *parent)
    : QWidget(parent)
{
    LumoraThemeScope &theme = context.theme;
    const RelayStatusLook look = relayStatusLook(status);
    // Created without a parent and handed to the card by moderationCardFrame at the end, once its
    // rows are filled.
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    _icon = new LumoraIconTile(theme, QString::fromLatin1(look.icon), 48, 24, content);
    row->addWidget(_icon, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *titleLine = new QWidget(content);
    auto *wrap = new LumoraWrapLayout(Qt::AlignLeft | Qt::AlignVCenter, 8, 4, titleLine);
    wrap->addWidget(new LumoraText(theme, context.tr(QStringLiteral("ui.moderatorRelay_92cd85")),
                                   [](const LumoraTextTheme &t) { return t.titleSmall; }, LumoraTextColor::primary,
                                   titleLine));
    _chip = new LumoraChip(theme, context.tr(QString::fromLatin1(look.chip)), look.tone, titleLine);
    wrap->addWidget(_chip);
    column->addWidget(titleLine);
    QString text = context.tr(QString::fromLatin1(look.text));
    // Only the error status lets a reported message replace the standard sentence, and a missing
    // or blank one keeps the standard. Trimming serves the test alone; the message is shown as it
    // came, without translation.
    if (status == ModerationRelayStatus::error && relayError && !relayError->trimmed().isEmpty())
        text = *relayError;
    _text = moderationWrappedText(theme, text, [](const LumoraTextTheme &t) { return t.bodySmall; },
                                  LumoraTextColor::muted, content);
    column->addWidget(_text);
    // Stretch 1 gives the spare width to the text column, so the icon and the button keep their
    // own size at the sides.
    row->addLayout(column, 1);

    _refresh = new LumoraButton(theme, context.tr(QStringLiteral("ui.refresh_56e3ba")), LumoraButtonVariant::secondary,
                                LumoraButtonSize::small, content);
    _refresh->setLeadingIcon(QStringLiteral("assets/svg/refresh.svg"));
    // An empty std::function tests false. The button is then disabled and left unconnected,
    // because calling an empty function throws.
    _refresh->setEnabled(!isLoading && refresh);
    if (refresh)
        connect(_refresh, &LumoraButton::clicked, this, refresh);
    row->addWidget(_refresh, 0, Qt::AlignVCenter);
    _card = moderationCardFrame(theme, content, this);
    // The stripe marks an established connection only; a relay that is still connecting does not
    // get it.
    _card->setAccentStripe(status == ModerationRelayStatus::connected);
}

// Tells why the room could not be loaded and offers another try. The message begins with the
// general sentence, and failureText adds `error` when there is one that says something else.
ModerationLoadErrorCard::ModerationLoadErrorCard(const ModerationViewContext &context, bool isLoading,
                                                 std::function<void()> retry, const std::optional<QString> &error,
                                                 QWidget *parent)
    : QWidget(parent)
{
    LumoraThemeScope &theme = context.theme;
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *icon = new LumoraIconTile(theme, QStringLiteral("assets/svg/error.svg"), 48, 24, content);
    icon->setColor(theme.palette().danger);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    const QString message = context.failureText(error, QStringLiteral("ui.couldNotLoadModerationSettings_afb31e"));
    _text = moderationWrappedText(theme, message, [](const LumoraTextTheme &t) { return t.bodyMedium; },
                                  LumoraTextColor::primary, content);
    row->addWidget(_text, 1);
    _retry = new LumoraButton(theme, context.tr(QStringLiteral("ui.retry_9f5cd8")), LumoraButtonVariant::primary,
                              LumoraButtonSize::medium, content);
    // Disabled while a load runs, so a second one cannot be started from this button.
    _retry->setEnabled(!isLoading && retry);
    if (retry)
        connect(_retry, &LumoraButton::clicked, this, retry);
    row->addWidget(_retry, 0, Qt::AlignVCenter);
    // The returned card is not kept, since this class gives no access to it; the layout made on
    // `this` holds it.
    moderationCardFrame(theme, content, this);
}
#include "moc_moderation_relay_card.cpp"
