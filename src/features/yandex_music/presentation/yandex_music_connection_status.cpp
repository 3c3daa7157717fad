/*
 * Builds the account head, subtitle and action buttons from the controller's state and hands them
 * to one connection surface. The constructor reads the state once and connects to no signal of the
 * controller, so the widget shows the moment it was made and a later phase needs a new one. The
 * connected and waiting flags choose both the subtitle and the set of buttons, which keeps the two
 * in step. Clicks only run the callbacks in Actions.
 */
#include "features/yandex_music/presentation/yandex_music_connection_status.h"

#include "features/music_screen/presentation/music_service_connection_surface.h"
#include "features/music_screen/presentation/music_view_context.h"
#include "features/yandex_music/application/yandex_music_connection_controller.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

QString YandexMusicConnectionStatus::connectedSubtitle(const MusicViewContext &context,
                                                       const YandexMusicAccountStatus &status)
{
    QStringList parts;
    const QString login = status.login().value_or(QString()).trimmed();
    // Skipped when the head already shows the login as the account label, which happens when
    // display name and full name are blank.
    if (!login.isEmpty() && login != status.accountLabel())
        parts << login;
    // Only a missing region is skipped; a region of 0 would be shown.
    if (status.region())
        parts << QStringLiteral("region ") + QString::number(*status.region());
    if (!status.serviceAvailable())
        parts << context.tr(QStringLiteral("ui.serviceUnavailable_abeb0d"));
    // The ready text appears only when there is nothing else to tell, for example an available
    // account labelled by its login and without a region.
    if (parts.isEmpty())
        return context.tr(QStringLiteral("ui.authorizationIsValidAndReadyForPlayback_53d623"));
    return parts.join(QStringLiteral(" · "));
}

YandexMusicConnectionStatus::YandexMusicConnectionStatus(const MusicViewContext &context,
                                                         const YandexMusicConnectionController &controller, bool busy,
                                                         Actions actions, QWidget *parent)
    : QWidget(parent)
{
    LumoraThemeScope &theme = context.theme;
    const YandexMusicConnectionPhase phase = controller.phase();
    const bool connected = controller.isConnected();
    // Needs the device code as well as the phase. Without a code the widget falls through to the
    // retry or connect buttons, so the user is not left without an action.
    const bool waiting = phase == YandexMusicConnectionPhase::waitingForAuthorization && controller.deviceCode();
    const bool checking = phase == YandexMusicConnectionPhase::checking;

    // Info.
    auto *info = new QWidget;
    // The widgets here are made without a parent; the layouts they are added to give them one, and
    // with it an owner.
    auto *infoColumn = new QVBoxLayout(info);
    infoColumn->setContentsMargins(0, 0, 0, 0);
    infoColumn->setSpacing(4);
    auto *head = new QWidget;
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->setSpacing(8);
    const std::optional<YandexMusicAccountStatus> &status = controller.accountStatus();
    headRow->addWidget(new LumoraText(theme,
                                      status ? status->accountLabel()
                                             : context.tr(QStringLiteral("ui.yandexMusicAccount_f73b54")),
                                      [](const LumoraTextTheme &t) { return t.titleMedium; }, LumoraTextColor::primary));
    struct PhaseLook {
        const char *key;
        LumoraChipTone tone;
    };
    // The disconnected look is the starting value, so its case below changes nothing.
    PhaseLook look{"ui.notConnected_8b02f3", LumoraChipTone::neutral};
    // There is no default case, which lets the compiler warn when a phase is added without a look.
    switch (phase) {
    case YandexMusicConnectionPhase::disconnected:
        break;
    case YandexMusicConnectionPhase::checking:
        look = {"ui.checking_97876b", LumoraChipTone::info};
        break;
    case YandexMusicConnectionPhase::waitingForAuthorization:
        look = {"ui.waitingForAuthorization_33fbb8", LumoraChipTone::info};
        break;
    case YandexMusicConnectionPhase::connected:
        look = {"ui.connected_c2f9b7", LumoraChipTone::success};
        break;
    case YandexMusicConnectionPhase::error:
        look = {"ui.needsAttention_a12672", LumoraChipTone::danger};
        break;
    }
    // Also kept as a member, since phaseChip() hands it out.
    _phaseChip = new LumoraChip(theme, context.tr(QString::fromLatin1(look.key)), look.tone);
    _phaseChip->setObjectName(QStringLiteral("yandexPhaseChip"));
    headRow->addWidget(_phaseChip);
    // Plus has three states: true and false each get a chip, while unknown shows none rather than
    // claiming there is no Plus.
    if (status && status->hasPlus()) {
        auto *plus = new LumoraChip(theme,
                                    context.tr(*status->hasPlus() ? QStringLiteral("ui.plusActive_033967")
                                                                  : QStringLiteral("ui.noPlus_d64105")),
                                    *status->hasPlus() ? LumoraChipTone::success : LumoraChipTone::warning);
        plus->setObjectName(QStringLiteral("yandexPlusChip"));
        headRow->addWidget(plus);
    }
    // Takes up the spare width, so the label and chips stay together at the start of the row.
    headRow->addStretch(1);
    infoColumn->addWidget(head);
    QString subtitle;
    // Dereferencing the status relies on the controller holding an account status whenever
    // isConnected() is true. The other two branches do not touch it.
    if (connected)
        subtitle = connectedSubtitle(context, *status);
    else if (waiting)
        subtitle = context.tr(QStringLiteral("ui.finishAuthorizationInYourBrowserLumoraWill_e8c55e"));
    else
        subtitle = context.tr(QStringLiteral("ui.connectThroughYandexOAuthLumoraNeverSees_04e3e1"));
    auto *subtitleText = new LumoraText(theme, subtitle, [](const LumoraTextTheme &t) { return t.bodySmall; },
                                        LumoraTextColor::muted);
    subtitleText->setObjectName(QStringLiteral("yandexStatusSubtitle"));
    subtitleText->setWrap(true);
    infoColumn->addWidget(subtitleText);

    // Actions.
    auto *buttons = new QWidget;
    auto *wrap = new LumoraWrapLayout(Qt::AlignRight | Qt::AlignVCenter, 8, 8, buttons);
    // One flag for all buttons, so no second action can be started from here during a check or
    // while the caller is busy.
    const bool enabled = !checking && !busy;
    // Captures the constructor's locals by reference, so it must be used only within the
    // constructor.
    const auto add = [&](const QString &label, LumoraButtonVariant variant, LumoraButtonSize size, const char *icon,
                         const char *name, std::function<void()> action) {
        auto *button = new LumoraButton(theme, label, variant, size);
        button->setObjectName(QString::fromLatin1(name));
        button->setLeadingIcon(QString::fromLatin1(icon));
        button->setEnabled(enabled);
        // The action is captured by value because clicks come after the constructor has returned.
        // An empty callback makes the click do nothing, and with this as context the connection
        // ends with the widget.
        connect(button, &LumoraButton::clicked, this, [action] {
            if (action)
                action();
        });
        // The list follows the order of the add() calls below, which is what buttons() returns; it
        // stays empty while waiting.
        _buttons.append(button);
        wrap->addWidget(button);
    };
    // Replaces the label of the first button during a check; that button is disabled then, so it
    // serves as a progress text.
    const QString checkingLabel = context.tr(QStringLiteral("ui.checking_820d60"));
    if (connected) {
        add(context.tr(QStringLiteral("ui.refresh_56e3ba")), LumoraButtonVariant::secondary, LumoraButtonSize::small,
            "assets/svg/refresh.svg", "yandexRefresh", actions.refresh);
        add(context.tr(QStringLiteral("ui.disconnect_ed28e0")), LumoraButtonVariant::danger, LumoraButtonSize::small,
            "assets/svg/unlink.svg", "yandexDisconnect", actions.disconnect);
    } else if (waiting) {
        // The device-code card holds the actions.
    } else if (controller.authSession()) {
        // A session is held but the account is not connected, as during a check or after a failed
        // one. Retry runs the same callback as Refresh above, and Disconnect stays on offer so
        // that the session can still be dropped.
        add(checking ? checkingLabel : context.tr(QStringLiteral("ui.retry_9f5cd8")), LumoraButtonVariant::secondary,
            LumoraButtonSize::small, "assets/svg/refresh.svg", "yandexRetry", actions.refresh);
        add(context.tr(QStringLiteral("ui.reconnect_6988b1")), LumoraButtonVariant::secondary, LumoraButtonSize::small,
            "assets/svg/link.svg", "yandexReconnect", actions.reconnect);
        add(context.tr(QStringLiteral("ui.disconnect_ed28e0")), LumoraButtonVariant::danger, LumoraButtonSize::small,
            "assets/svg/unlink.svg", "yandexDisconnect", actions.disconnect);
    } else {
        // Without a session there is nothing to refresh or drop, so connecting is the one action.
        add(checking ? checkingLabel : context.tr(QStringLiteral("ui.connectYandex_8220b9")),
            LumoraButtonVariant::secondary, LumoraButtonSize::medium, "assets/svg/link.svg", "yandexConnect",
            actions.connect);
    }

    // Installed on this widget, so the surface added to it becomes a child and is deleted along
    // with it.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new MusicServiceConnectionSurface(theme, QStringLiteral("assets/svg/music.svg"),
                                                       QColor(0xFF, 0xCC, 0x00), info, buttons));
}

#include "moc_yandex_music_connection_status.cpp"
