/*
 * Turns translation keys and alert kinds into the texts the alert editor shows, and prepares the
 * list its add dialog offers. The text lookups take plain C strings, so the editor's parts can
 * pass key literals, and go to the translator held by the services. alertKindGroups leaves out the
 * kinds already configured and sorts the rest under platform headings. wrapAlertEditorText changes
 * how a text takes part in its layout.
 */
#include "features/widgets/presentation/editors/alert_editor_services.h"

#include "core/platform/domain/stream_platform.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/localization/translator.h"

QString AlertEditorServices::text(const char *key) const { return translator.text(QString::fromLatin1(key)); }

QString AlertEditorServices::text(const char *key, const QHash<QString, QString> &arguments) const
{
    return translator.text(QString::fromLatin1(key), arguments);
}

QString alertKindLabel(AlertEventKind kind, const Translator &translator)
{
    const auto key = [&translator](const char *name) { return translator.text(QString::fromLatin1(name)); };
    switch (kind) {
    case AlertEventKind::tiktokGift:
        return key("ui.alertKindTiktokGift");
    case AlertEventKind::tiktokFollow:
        return key("ui.alertKindTiktokFollow");
    case AlertEventKind::tiktokSubscription:
        return key("ui.alertKindTiktokSubscription");
    case AlertEventKind::twitchFollow:
        return key("ui.alertKindTwitchFollow");
    case AlertEventKind::twitchSubscription:
        return key("ui.alertKindTwitchSubscription");
    case AlertEventKind::twitchGiftSubscription:
        return key("ui.alertKindTwitchGiftSubscription");
    case AlertEventKind::twitchCheer:
        return key("ui.alertKindTwitchCheer");
    case AlertEventKind::youtubeChannelSubscriber:
        return key("ui.alertKindYoutubeChannelSubscriber");
    case AlertEventKind::youtubeMembership:
        return key("ui.alertKindYoutubeMembership");
    case AlertEventKind::youtubeGiftSubscription:
        return key("ui.alertKindYoutubeGiftSubscription");
    case AlertEventKind::youtubeSuperChat:
        return key("ui.alertKindYoutubeSuperChat");
    case AlertEventKind::youtubeSuperSticker:
        return key("ui.alertKindYoutubeSuperSticker");
    // The Kick kinds keep their English names in every language.
    case AlertEventKind::kickFollow:
        return QStringLiteral("Kick Follow");
    case AlertEventKind::kickSubscription:
        return QStringLiteral("Kick Subscription");
    case AlertEventKind::kickGiftSubscription:
        return QStringLiteral("Kick Gift Subscription");
    case AlertEventKind::kickKicks:
        return QStringLiteral("Kick KICKs Gift");
    }
    // Reached by a value that no case names. The switch has no default, so a compiler that checks
    // switches over enums can warn about a new kind left out above.
    return toName(kind);
}

QList<AlertKindGroup> alertKindGroups(const QList<AlertEventKind> &configured)
{
    QList<AlertKindGroup> groups;
    for (const QString &label : {QStringLiteral("Twitch"), QStringLiteral("YouTube"), QStringLiteral("TikTok"),
                                 QStringLiteral("Kick")}) {
        // The heading doubles as the match for the platform's name, compared without case. A
        // heading spelled otherwise would match nothing, and its kinds would silently drop out of
        // the dialog.
        AlertKindGroup group{label, {}};
        for (const AlertEventKind kind : enumValues<AlertEventKind>()) {
            if (!configured.contains(kind)
                && toName(alertEventKindPlatform(kind)).toLower() == label.toLower())
                group.kinds.append(kind);
        }
        if (!group.kinds.isEmpty())
            groups.append(group);
    }
    return groups;
}

void wrapAlertEditorText(LumoraText *text)
{
    text->setWrap(true);
    // Starts from the text's own policy so that its other settings, such as height for width,
    // carry over.
    QSizePolicy policy = text->sizePolicy();
    // Ignored keeps a long line from widening the card: the text takes the width the layout has
    // and wraps within it.
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    policy.setVerticalPolicy(QSizePolicy::Minimum);
    text->setSizePolicy(policy);
}
