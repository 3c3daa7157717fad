/*
 * Builds the dialog that shows a new invitation and wires its three buttons. `present` is the
 * awaitable form of `open`: it opens the route and waits until that route finishes. `open` gathers
 * title, subtitle, content widget and actions into the options, hands them to the shell and
 * connects the buttons last, because the handlers are bound to the route the shell returns. The
 * content widget shows the same encoded link and the same token that the copy buttons hand out.
 */
#include "features/moderation/presentation/moderator_invitation_dialog.h"

#include "features/moderation/presentation/moderation_view_parts.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QDateTime>
#include <QTimeZone>
#include <QVBoxLayout>

namespace {

// Wraps one value in a bordered box. The object name goes on the text itself, not on the box, so a
// lookup by name finds the widget that holds the value.
QWidget *invitationValueBox(LumoraThemeScope &theme, const QString &text, bool centred, const QString &name,
                            QWidget *parent)
{
    auto *box = new ModerationBorderedBox(theme, parent);
    box->column()->setContentsMargins(12, 10, 12, 10);
    auto *value = new ModerationSelectableText(theme, text, false, box);
    value->setObjectName(name);
    if (centred)
        value->setAlignment(Qt::AlignCenter);
    box->column()->addWidget(value);
    return box;
}

} // namespace

QString ModeratorInvitationDialog::expiryLabel(UtcTime expiresAt)
{
    // The UTC instant is converted to the machine's own zone: an expiry at 07:05 UTC reads "09:05"
    // where local time is UTC+2. The date is dropped, so an expiry past midnight shows its time
    // alone.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(expiresAt.millis(), Qt::LocalTime);
    return local.time().toString(QStringLiteral("HH:mm"));
}

// Enrollment, link and moderator come in by value, so the coroutine owns them for as long as it is
// suspended. `anchor` and `context` are borrowed, and are used only before the wait.
QCoro::Task<void> ModeratorInvitationDialog::present(QWidget *anchor, const ModerationViewContext &context,
                                                  ModeratorEnrollment enrollment, QUrl invitationUri,
                                                  ModeratorUser moderator)
{
    LumoraDialogRoute *route = open(anchor, context, enrollment, invitationUri, moderator);
    co_await route->finished();
}

LumoraDialogRoute *ModeratorInvitationDialog::open(QWidget *anchor, const ModerationViewContext &context,
                                                   const ModeratorEnrollment &enrollment, const QUrl &invitationUri,
                                                   const ModeratorUser &moderator)
{
    LumoraDialogOptions options;
    options.title =
        context.tr(QStringLiteral("ui.moderatorInvitationNamed"), {{QStringLiteral("name"), moderator.name}});
    options.subtitle = context.tr(QStringLiteral("ui.sendTheInvitationLinkToTheModerator_b66678"),
                                  {{QStringLiteral("expiry"), expiryLabel(enrollment.expiresAt)}});
    options.icon = QStringLiteral("assets/svg/user-add.svg");
    options.maxWidth = 560;
    // The content gets no parent here; it reaches the shell through the options, as the buttons do
    // through the actions.
    options.content = new ModeratorInvitationDialog(context, enrollment, invitationUri);
    auto *close = new LumoraButton(context.theme, context.tr(QStringLiteral("ui.close_bbfa77")),
                                   LumoraButtonVariant::ghost);
    auto *copyCode = new LumoraButton(context.theme, context.tr(QStringLiteral("ui.copyCode_6c1069")),
                                      LumoraButtonVariant::secondary);
    copyCode->setObjectName(QStringLiteral("copyCode"));
    copyCode->setLeadingIcon(QStringLiteral("assets/svg/key.svg"));
    auto *copyLink = new LumoraButton(context.theme, context.tr(QStringLiteral("ui.copyInvitationLink_ef359b")),
                                      LumoraButtonVariant::primary);
    copyLink->setObjectName(QStringLiteral("copyLink"));
    copyLink->setLeadingIcon(QStringLiteral("assets/svg/link.svg"));
    options.actions = new LumoraDialogActions({close, copyCode, copyLink});
    // The options are moved away here and must not be used afterwards. The returned route is the
    // context object of the connections below, so Qt drops them once the route is destroyed.
    LumoraDialogRoute *route = LumoraDialogShell::show(anchor, context.theme, std::move(options));
    // The handlers run long after `open` has returned, when its reference parameters may be gone.
    // They therefore capture copies of the callback, the token and the link.
    const auto copy = context.copyToClipboard;
    const QString token = enrollment.token;
    // FullyEncoded keeps reserved and non-ASCII characters percent-encoded, so a space is copied
    // as %20 and the link stays in one piece when pasted.
    const QString link = invitationUri.toString(QUrl::FullyEncoded);
    QObject::connect(close, &LumoraButton::clicked, route, [route] { route->close(); });
    // With no clipboard callback in the context a click does nothing. Copying leaves the dialog
    // open, so the streamer can take both the code and the link.
    QObject::connect(copyCode, &LumoraButton::clicked, route, [copy, token] {
        if (copy)
            copy(token);
    });
    QObject::connect(copyLink, &LumoraButton::clicked, route, [copy, link] {
        if (copy)
            copy(link);
    });
    return route;
}

ModeratorInvitationDialog::ModeratorInvitationDialog(const ModerationViewContext &context,
                                                     const ModeratorEnrollment &enrollment, const QUrl &invitationUri,
                                                     QWidget *parent)
    : QWidget(parent)
{
    LumoraThemeScope &theme = context.theme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Captures by reference, which is sound only because the lambda is used within this
    // constructor and never stored.
    const auto label = [&](const QString &key) {
        return new LumoraText(theme, context.tr(key), [](const LumoraTextTheme &t) { return t.labelMedium.withWeight(600); },
                              LumoraTextColor::primary, this);
    };
    column->addWidget(label(QStringLiteral("ui.invitationLink_f22c12")));
    // Must use the same encoding as the link button in `open`, or the text on screen and the
    // copied text would differ.
    column->addWidget(invitationValueBox(theme, invitationUri.toString(QUrl::FullyEncoded), false,
                                         QStringLiteral("invitationLink"), this));
    column->addSpacing(8);
    column->addWidget(label(QStringLiteral("ui.manualCode_ba0d4b")));
    column->addWidget(invitationValueBox(theme, enrollment.token, true, QStringLiteral("invitationCode"), this));
    column->addSpacing(8);
    const QString note = context.tr(QStringLiteral("ui.creatingANewInvitationInvalidatesAnyPrevious_0178e0"));
    column->addWidget(moderationWrappedText(theme, note, [](const LumoraTextTheme &t) { return t.bodySmall; },
                                            LumoraTextColor::muted, this));
}
#include "moc_moderator_invitation_dialog.cpp"
