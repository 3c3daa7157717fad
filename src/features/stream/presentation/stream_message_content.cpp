#include "features/stream/presentation/stream_message_content.h"

#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "core/common/well_formed_unicode.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "features/stream/presentation/stream_blacklist_selection_area.h"
#include "features/stream/presentation/stream_message_body.h"
#include "features/stream/presentation/stream_platform_style.h"
#include "features/stream/presentation/stream_selectable_text.h"
#include "features/stream/presentation/stream_status_indicator_icon.h"
#include "features/stream/presentation/stream_user_badges.h"
#include "features/stream/presentation/stream_user_status_icons.h"
#include "features/stream/presentation/stream_view_context.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The 1 x 14 bar between the status part and the badges.
class StreamHeaderSeparatorBar final : public QWidget {
public:
    StreamHeaderSeparatorBar(LumoraThemeScope &theme, QWidget *parent) : QWidget(parent), _theme(theme)
    {
        setFixedSize(1, 14);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), LumoraWorkspacePalette::resolve(_theme.theme()).divider);
    }

private:
    LumoraThemeScope &_theme;
};

} // namespace

StreamMessageContent::StreamMessageContent(const StreamViewContext &context, Inputs inputs, QWidget *parent)
    : QWidget(parent)
{
    LumoraThemeScope &theme = context.theme;
    const UnifiedEvent &event = inputs.event;
    const QColor platformColor = streamPlatformColor(event.platform());
    const EventPolicyDecision &policy = event.policy();
    const auto *chat = payloadAs<ChatMessagePayload>(event.payload());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    column->addLayout(header);

    const QString shownName = ensureWellFormedUnicode(inputs.viewer.displayName());
    header->addWidget(new LumoraText(
                          theme, shownName, [](const LumoraTextTheme &t) { return t.bodySmall.withWeight(700); },
                          [platformColor](const LumoraTheme &) { return platformColor; }, this),
                      0);

    const bool showStatus = !inputs.speechEnabled || !inputs.widgetMessagesEnabled || !inputs.musicRequestsEnabled ||
                            !policy.ttsAllowed || !policy.visibleInChatWidget || policy.flaggedAsSpam ||
                            policy.blacklistedWord;
    const bool showMeta = showStatus || inputs.disposition != MessageModerationDisposition::visible;
    if (showMeta) {
        header->addSpacing(4);
        if (showStatus) {
            StreamViewerStatusFlags flags;
            flags.speechEnabled = inputs.speechEnabled;
            flags.widgetMessagesEnabled = inputs.widgetMessagesEnabled;
            flags.musicRequestsEnabled = inputs.musicRequestsEnabled;
            flags.speechBlockedForMessage = !policy.ttsAllowed && inputs.speechEnabled;
            flags.blockedFromChatWidget = !policy.visibleInChatWidget && inputs.widgetMessagesEnabled;
            flags.spam = policy.flaggedAsSpam;
            flags.blacklisted = policy.blacklistedWord;
            _statusIcons = new StreamUserStatusIcons(context, flags, this);
            header->addWidget(_statusIcons);
        }
        if (inputs.disposition != MessageModerationDisposition::visible) {
            if (showStatus)
                header->addSpacing(4);
            _markerTooltip = context.tr(inputs.disposition == MessageModerationDisposition::spoiler
                                            ? QStringLiteral("ui.spoilerContentHiddenUntilRevealedPublicOutputs_f53f63")
                                            : QStringLiteral("ui.messageHiddenFromPublicWidgets_8cbfb1"));
            auto *marker =
                new StreamStatusIndicatorIcon(theme, QStringLiteral("assets/svg/eye-off.svg"), _markerTooltip, false, this);
            marker->setTint(LumoraWorkspacePalette::resolve(theme.theme()).mutedForeground);
            header->addWidget(marker);
        }
    }

    if (inputs.showBadges && !inputs.viewer.badges().isEmpty()) {
        if (showMeta) {
            header->addSpacing(6);
            header->addWidget(new StreamHeaderSeparatorBar(theme, this));
            header->addSpacing(6);
            _badgeSeparator = true;
        } else {
            header->addSpacing(4);
        }
        _badges = new StreamUserBadges(context, inputs.viewer.badges(), event.platform(), this);
        header->addWidget(_badges, 0);
    }

    const auto mutedColor = [](const LumoraTheme &t) { return LumoraWorkspacePalette::resolve(t).mutedForeground; };
    if (chat && chat->sharedSource()) {
        header->addSpacing(4);
        // "From {source}": the words around the name stay muted, the name
        // takes the platform's colour.
        const QString fromSource = context.tr(QStringLiteral("ui.fromSource_5188d2"));
        const qsizetype namePosition = fromSource.indexOf(QStringLiteral("{source}"));
        const QString beforeName = namePosition < 0 ? fromSource + QLatin1Char(' ') : fromSource.left(namePosition);
        const QString afterName = namePosition < 0 ? QString() : fromSource.mid(namePosition + 8);
        const auto mutedLabel = [&](const QString &words) {
            if (!words.trimmed().isEmpty())
                header->addWidget(new LumoraText(
                    theme, words, [](const LumoraTextTheme &t) { return t.labelSmall.withWeight(500); }, mutedColor,
                    this));
        };
        mutedLabel(beforeName);
        header->addWidget(new LumoraText(
            theme, ensureWellFormedUnicode(chat->sharedSource()->displayName()),
            [](const LumoraTextTheme &t) { return t.labelSmall.withWeight(600); },
            [platformColor](const LumoraTheme &) { return platformColor; }, this));
        mutedLabel(afterName);
    }
    if (inputs.viewer.displayName() != event.user().displayName()) {
        header->addSpacing(4);
        header->addWidget(new LumoraText(theme, ensureWellFormedUnicode(event.user().displayName()),
                                         [](const LumoraTextTheme &t) { return t.labelSmall.withWeight(500); },
                                         mutedColor, this));
    }
    header->addStretch(1);

    _body = new StreamMessageBody(context, event, inputs.disposition, inputs.spoilerRevealed,
                                  std::move(inputs.onReveal), this);
    column->addWidget(_body);
    if (StreamSelectableText *text = _body->textView()) {
        StreamWorkspaceFacade *facade = &context.facade;
        StreamBlacklistSelectionArea::Actions actions;
        actions.addToBlacklist = [facade](QString selection) { return facade->addBlacklistWord(std::move(selection)); };
        actions.addToNotes = std::move(inputs.addToNotes);
        actions.hostLabel = inputs.hideShowLabel;
        actions.hostAction = std::move(inputs.hideOrRestore);
        _selection = new StreamBlacklistSelectionArea(text, context.texts, context.toasts, std::move(actions));
    }
}

#include "moc_stream_message_content.cpp"
