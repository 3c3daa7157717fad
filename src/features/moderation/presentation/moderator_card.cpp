/*
 * Builds the card of one moderator and the panel shown when there is none. Both constructors turn
 * their arguments into child widgets and keep no moderator, context or mutating flag, so a change
 * of state needs a new widget. The content is laid out in a parentless widget first, and
 * moderationCardFrame then puts the card around it as the last step. Clicks go straight to the
 * callbacks the caller passed in; nothing here changes a moderator.
 */
#include "features/moderation/presentation/moderator_card.h"

#include "features/moderation/presentation/moderation_view_parts.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The callback is copied into the connection with the button itself as context, so the link ends
// when the button is destroyed.
LumoraButton *moderatorCardButton(LumoraThemeScope &theme, const QString &label, LumoraButtonVariant variant,
                                  const QString &icon, bool enabled, const std::function<void()> &action,
                                  QWidget *parent)
{
    auto *button = new LumoraButton(theme, label, variant, LumoraButtonSize::small, parent);
    button->setLeadingIcon(icon);
    // An empty callback leaves the button visible but disabled, whatever enabled says. The test
    // below then skips the connection, since calling an empty std::function would throw
    // std::bad_function_call.
    button->setEnabled(enabled && action);
    if (action)
        QObject::connect(button, &LumoraButton::clicked, button, action);
    return button;
}

} // namespace

// Just the count 1 takes the singular key; 0 takes the plural one, as 2 or 5 do. The number goes
// in through the count placeholder, so its place in the sentence belongs to the translation.
QString ModeratorCard::deviceText(const ModerationViewContext &context, int deviceCount)
{
    const QString key = deviceCount == 1 ? QStringLiteral("ui.countActiveDevice_7789c1")
                                         : QStringLiteral("ui.countActiveDevices_f2b8ce");
    return context.tr(key, {{QStringLiteral("count"), QString::number(deviceCount)}});
}

QString ModeratorCard::permissionText(const ModerationViewContext &context, const ModeratorUser &moderator)
{
    // Full access is settled before counting, by asking holds for each known scope, so this label
    // does not depend on the size of the stored list. Otherwise that size is shown: 1 takes the
    // singular key, 0 and 9 the plural.
    const ModeratorScopeSet all = allModeratorScopes();
    if (std::ranges::all_of(all, [&moderator](ModeratorScope scope) { return moderator.holds(scope); }))
        return context.tr(QStringLiteral("ui.fullAccess_5e4017"));
    const auto count = moderator.scopes.size();
    const QString key = count == 1 ? QStringLiteral("ui.countPermission_1b7e0c")
                                   : QStringLiteral("ui.countPermissions_454927");
    return context.tr(key, {{QStringLiteral("count"), QString::number(count)}});
}

// The card is a snapshot: moderator and isMutating are read here and not again. The actions are
// copied into the button connections, so whatever they capture must live as long as the card can
// be clicked.
ModeratorCard::ModeratorCard(const ModerationViewContext &context, const ModeratorUser &moderator, bool isMutating,
                             Actions actions, QWidget *parent)
    : QWidget(parent)
{
    LumoraThemeScope &theme = context.theme;
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    _avatar = new ModeratorAvatar(theme, moderator.name, content);
    row->addWidget(_avatar, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(8);
    auto *name = new LumoraText(theme, moderator.name, [](const LumoraTextTheme &t) { return t.titleSmall; },
                                LumoraTextColor::primary, content);
    // An explicit minimum replaces the text's own minimum size hint in the layout, so a long name
    // can shrink instead of forcing the whole card wider. The detail line below gets the same.
    name->setMinimumWidth(1);
    nameLine->addWidget(name, 0);
    _chip = new LumoraChip(theme,
                           context.tr(moderator.active ? QStringLiteral("ui.active_a733b8") : QStringLiteral("ui.disabled_f4f447")),
                           moderator.active ? LumoraChipTone::success : LumoraChipTone::neutral, content);
    nameLine->addWidget(_chip, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, which keeps the chip right beside the name.
    nameLine->addStretch(1);
    texts->addLayout(nameLine);
    _detail = new LumoraText(theme, deviceText(context, moderator.deviceCount) + QStringLiteral(" · ")
                                        + permissionText(context, moderator),
                             [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted, content);
    _detail->setMinimumWidth(1);
    texts->addWidget(_detail);
    row->addLayout(texts, 1);

    auto *buttons = new QWidget(content);
    auto *wrap = new LumoraWrapLayout(Qt::AlignRight | Qt::AlignVCenter, 8, 8, buttons);
    // Invite is the one action that also depends on moderator.active; the devices, edit and delete
    // buttons stay usable for a disabled moderator.
    _invite = moderatorCardButton(theme, context.tr(QStringLiteral("ui.invite_b13660")), LumoraButtonVariant::secondary,
                                  QStringLiteral("assets/svg/key.svg"), moderator.active && !isMutating, actions.invite,
                                  buttons);
    _devices = moderatorCardButton(theme, context.tr(QStringLiteral("ui.devices_df485c")),
                                   LumoraButtonVariant::secondary, QStringLiteral("assets/svg/devices.svg"),
                                   !isMutating, actions.devices, buttons);
    _edit = moderatorCardButton(theme, context.tr(QStringLiteral("ui.edit_530164")), LumoraButtonVariant::secondary,
                                QStringLiteral("assets/svg/settings.svg"), !isMutating, actions.edit, buttons);
    _delete = moderatorCardButton(theme, context.tr(QStringLiteral("ui.delete_f6fdbe")), LumoraButtonVariant::danger,
                                  QStringLiteral("assets/svg/trash.svg"), !isMutating, actions.remove, buttons);
    // The order of this list is the order in which the buttons enter the wrap layout.
    for (QWidget *button : {static_cast<QWidget *>(_invite), static_cast<QWidget *>(_devices),
                            static_cast<QWidget *>(_edit), static_cast<QWidget *>(_delete)})
        wrap->addWidget(button);
    row->addWidget(buttons, 0, Qt::AlignVCenter);
    moderationCardFrame(theme, content, this);
}

ModeratorsEmptyState::ModeratorsEmptyState(const ModerationViewContext &context, bool isMutating,
                                           std::function<void()> add, QWidget *parent)
    : QWidget(parent)
{
    LumoraThemeScope &theme = context.theme;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(10);
    auto *icon = new LumoraIconTile(theme, QStringLiteral("assets/svg/shield.svg"), 48, 24, content);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new LumoraText(theme, context.tr(QStringLiteral("ui.noModeratorsYet_cde71a")),
                                 [](const LumoraTextTheme &t) { return t.titleSmall; }, LumoraTextColor::primary,
                                 content);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *text =
        moderationWrappedText(theme, context.tr(QStringLiteral("ui.addATrustedPersonChoosePermissionsThen_e3dd2f")),
                              [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted, content);
    // The wrapped text is added without a layout alignment, so it gets the full column width and
    // has to centre its lines itself. The icon and title are centred as widgets instead.
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    _add = new LumoraButton(theme, context.tr(QStringLiteral("ui.addModerator_b69021")), LumoraButtonVariant::primary,
                            LumoraButtonSize::medium, content);
    _add->setLeadingIcon(QStringLiteral("assets/svg/user-add.svg"));
    // The button is off during a change and also when no callback was given, in which case nothing
    // is connected either.
    _add->setEnabled(!isMutating && add);
    if (add)
        connect(_add, &LumoraButton::clicked, this, add);
    column->addSpacing(4);
    column->addWidget(_add, 0, Qt::AlignHCenter);
    moderationCardFrame(theme, content, this);
}
#include "moc_moderator_card.cpp"
