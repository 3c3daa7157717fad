/*
 * Lays out one chat message as a header line over a body, and can take a further message without
 * building new widgets. Everything in the header besides the names is first reduced to a
 * comparable shape; the constructor lays out widgets from it, and showMessage() compares the next
 * message's shape with the stored one. When they match and the body agrees, only names, name
 * colour, body and menu actions change; otherwise the caller learns that it needs a new widget.
 * The body has to exist before setActions(), which ties the selection menu to the body's text
 * view.
 */
#include "features/stream/presentation/stream_message_content.h"

#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "core/common/well_formed_unicode.h"
#include "ui/localization/viewer_name_text.h"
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

#include <algorithm>

namespace {

// The 1 x 14 bar between the status part and the badges.
class StreamHeaderSeparatorBar final : public QWidget {
public:
    StreamHeaderSeparatorBar(LumoraThemeScope &theme, QWidget *parent) : QWidget(parent), _theme(theme)
    {
        setFixedSize(1, 14);
    }

protected:
    // The divider colour is looked up at each paint and not stored, so a repaint after a theme
    // change is enough to update the bar.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), LumoraWorkspacePalette::resolve(_theme.theme()).divider);
    }

private:
    LumoraThemeScope &_theme;
};

// Order and length both count: the four-iterator std::equal returns false for lists of different
// sizes, and the same badges in another order are a different header.
bool sameBadges(const QList<PlatformUserBadge> &a, const QList<PlatformUserBadge> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const PlatformUserBadge &x, const PlatformUserBadge &y) {
        return x.id() == y.id() && x.label() == y.label() && x.imageUrl() == y.imageUrl() &&
               x.metadata() == y.metadata();
    });
}

// The colour is looked up once, here, and the returned function ignores the theme it is given. A
// change of platform therefore needs a new function, which is what showMessage() passes to
// setColor().
LumoraText::Color platformColorOf(StreamPlatform platform)
{
    return [color = streamPlatformColor(platform)](const LumoraTheme &) { return color; };
}

} // namespace

// The names themselves are left out, since showMessage() can replace them in place. The translated
// texts are in, so a change of language makes otherwise equal headers differ. A new header part
// that showMessage() does not update must be added to this comparison.
bool StreamMessageContent::HeaderShape::operator==(const HeaderShape &other) const
{
    return showStatus == other.showStatus && indicators == other.indicators && disposition == other.disposition &&
           sameBadges(badges, other.badges) && sharedSource == other.sharedSource && platform == other.platform &&
           platformName == other.platformName && texts == other.texts;
}

// The two per-message blocks are reported only while the matching general switch is on, so one
// cause does not show twice. With speech switched off and ttsAllowed false, speechEnabled is false
// and speechBlockedForMessage stays false too.
StreamViewerStatusFlags StreamMessageContent::statusFlagsOf(const Inputs &inputs)
{
    const EventPolicyDecision &policy = inputs.event.policy();
    StreamViewerStatusFlags flags;
    flags.speechEnabled = inputs.speechEnabled;
    flags.widgetMessagesEnabled = inputs.widgetMessagesEnabled;
    flags.musicRequestsEnabled = inputs.musicRequestsEnabled;
    flags.speechBlockedForMessage = !policy.ttsAllowed && inputs.speechEnabled;
    flags.blockedFromChatWidget = !policy.visibleInChatWidget && inputs.widgetMessagesEnabled;
    flags.spam = policy.flaggedAsSpam;
    flags.blacklisted = policy.blacklistedWord;
    return flags;
}

// Each disposition other than spoiler gets the hidden-message wording, even visible, so both
// callers check for visible first.
QString StreamMessageContent::markerTooltipOf(const StreamViewContext &context, MessageModerationDisposition disposition)
{
    return context.tr(disposition == MessageModerationDisposition::spoiler
                          ? QStringLiteral("ui.spoilerContentHiddenUntilRevealedPublicOutputs_f53f63")
                          : QStringLiteral("ui.messageHiddenFromPublicWidgets_8cbfb1"));
}

// Depends on nothing but its arguments. The constructor can thus call it in its initializer list,
// and showMessage() can work out a candidate shape before it touches a widget.
StreamMessageContent::HeaderShape StreamMessageContent::headerShapeOf(const StreamViewContext &context,
                                                                      const Inputs &inputs)
{
    const UnifiedEvent &event = inputs.event;
    const EventPolicyDecision &policy = event.policy();
    const auto *chat = payloadAs<ChatMessagePayload>(event.payload());
    HeaderShape shape;
    // One switch that is off or one policy mark is enough. The test has to cover each flag that
    // statusFlagsOf() sets, or a status would exist without its icons being shown.
    shape.showStatus = !inputs.speechEnabled || !inputs.widgetMessagesEnabled || !inputs.musicRequestsEnabled ||
                       !policy.ttsAllowed || !policy.visibleInChatWidget || policy.flaggedAsSpam ||
                       policy.blacklistedWord;
    if (shape.showStatus) {
        shape.indicators = streamViewerStatusIndicators(statusFlagsOf(inputs));
        for (const StreamStatusIndicator &indicator : std::as_const(shape.indicators))
            shape.texts.append(context.tr(indicator.tooltipKey));
    }
    shape.disposition = inputs.disposition;
    if (shape.disposition != MessageModerationDisposition::visible)
        shape.texts.append(markerTooltipOf(context, shape.disposition));
    // With badges switched off the list stays empty, so messages from viewers with different
    // badges can still share one header.
    if (inputs.showBadges)
        shape.badges = inputs.viewer.badges();
    if (chat && chat->sharedSource()) {
        shape.sharedSource = chat->sharedSource()->displayName();
        shape.texts.append(context.tr(QStringLiteral("ui.fromSource_5188d2")));
    }
    // The platform counts only where badges or a shared source are drawn, as showMessage() does
    // not redraw those. A header with names alone can pass from one platform to another, because
    // the name can be recoloured.
    if (!shape.badges.isEmpty() || shape.sharedSource)
        shape.platform = event.platform();
    // Compares the names as stored, before viewerNameText() prepares them for display.
    shape.platformName = inputs.viewer.displayName() != event.user().displayName();
    return shape;
}

StreamMessageContent::StreamMessageContent(const StreamViewContext &context, Inputs inputs, QWidget *parent)
    : QWidget(parent), _shape(headerShapeOf(context, inputs)), _platform(inputs.event.platform())
{
    LumoraThemeScope &theme = context.theme;
    const UnifiedEvent &event = inputs.event;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    column->addLayout(header);

    _name = new LumoraText(
        theme, ensureWellFormedUnicode(viewerNameText(inputs.viewer.displayName())),
        [](const LumoraTextTheme &t) { return t.bodySmall.withWeight(700); }, platformColorOf(_platform), this);
    header->addWidget(_name, 0);

    // True when something stands between the name and the badges; the spacing and the separator
    // bar below depend on it.
    const bool showMeta = _shape.showStatus || _shape.disposition != MessageModerationDisposition::visible;
    if (showMeta) {
        header->addSpacing(4);
        if (_shape.showStatus) {
            _statusIcons = new StreamUserStatusIcons(context, statusFlagsOf(inputs), this);
            header->addWidget(_statusIcons);
        }
        if (_shape.disposition != MessageModerationDisposition::visible) {
            if (_shape.showStatus)
                header->addSpacing(4);
            _markerTooltip = markerTooltipOf(context, _shape.disposition);
            auto *marker =
                new StreamStatusIndicatorIcon(theme, QStringLiteral("assets/svg/eye-off.svg"), _markerTooltip, false, this);
            marker->setTint(LumoraWorkspacePalette::resolve(theme.theme()).mutedForeground);
            header->addWidget(marker);
        }
    }

    if (!_shape.badges.isEmpty()) {
        // The bar divides the status part from the badges, so without a status part a plain gap
        // follows the name.
        if (showMeta) {
            header->addSpacing(6);
            header->addWidget(new StreamHeaderSeparatorBar(theme, this));
            header->addSpacing(6);
            _badgeSeparator = true;
        } else {
            header->addSpacing(4);
        }
        _badges = new StreamUserBadges(context, _shape.badges, event.platform(), this);
        header->addWidget(_badges, 0);
    }

    const auto mutedColor = [](const LumoraTheme &t) { return LumoraWorkspacePalette::resolve(t).mutedForeground; };
    if (_shape.sharedSource) {
        header->addSpacing(4);
        // "From {source}": the words around the name stay muted, the name
        // takes the platform's colour.
        const QString fromSource = context.tr(QStringLiteral("ui.fromSource_5188d2"));
        // A translation may put the name anywhere. For "From {source}" the position is 5, the text
        // before is "From " and the text after starts at 5 + 8 = 13, which is empty; 8 is the
        // length of "{source}". A translation without the placeholder goes whole before the name,
        // with a space added.
        const qsizetype namePosition = fromSource.indexOf(QStringLiteral("{source}"));
        const QString beforeName = namePosition < 0 ? fromSource + QLatin1Char(' ') : fromSource.left(namePosition);
        const QString afterName = namePosition < 0 ? QString() : fromSource.mid(namePosition + 8);
        // Blank pieces get no label, so a translation that starts or ends with the name adds no
        // empty widget.
        const auto mutedLabel = [&](const QString &words) {
            if (!words.trimmed().isEmpty())
                header->addWidget(new LumoraText(
                    theme, words, [](const LumoraTextTheme &t) { return t.labelSmall.withWeight(500); }, mutedColor,
                    this));
        };
        mutedLabel(beforeName);
        header->addWidget(new LumoraText(
            theme, ensureWellFormedUnicode(viewerNameText(*_shape.sharedSource)),
            [](const LumoraTextTheme &t) { return t.labelSmall.withWeight(600); }, platformColorOf(_platform), this));
        mutedLabel(afterName);
    }
    // The pointer stays null when no second name is shown. Equal shapes agree on this flag, so
    // showMessage() can go by the pointer alone.
    if (_shape.platformName) {
        header->addSpacing(4);
        _platformName = new LumoraText(theme, ensureWellFormedUnicode(viewerNameText(event.user().displayName())),
                                       [](const LumoraTextTheme &t) { return t.labelSmall.withWeight(500); },
                                       mutedColor, this);
        header->addWidget(_platformName);
    }
    header->addStretch(1);

    // Only onReveal is moved out of the inputs here; setActions() still needs the other callbacks
    // and the label.
    _body = new StreamMessageBody(context, event, inputs.disposition, inputs.spoilerRevealed,
                                  std::move(inputs.onReveal), this);
    column->addWidget(_body);
    setActions(context, inputs);
}

// The order keeps a refusal free of side effects: the shape is compared first, and only a match
// lets the body try. The body changes nothing when it returns false, and the header is touched
// only after both have agreed.
bool StreamMessageContent::showMessage(const StreamViewContext &context, Inputs inputs)
{
    const UnifiedEvent &event = inputs.event;
    if (!(headerShapeOf(context, inputs) == _shape) ||
        !_body->showMessage(context, event, inputs.disposition, inputs.spoilerRevealed))
        return false;
    _name->setText(ensureWellFormedUnicode(viewerNameText(inputs.viewer.displayName())));
    // Only the name needs a new colour: with badges or a shared source in the header, equal shapes
    // already mean the same platform.
    if (event.platform() != _platform) {
        _platform = event.platform();
        _name->setColor(platformColorOf(_platform));
    }
    if (_platformName)
        _platformName->setText(ensureWellFormedUnicode(viewerNameText(event.user().displayName())));
    setActions(context, inputs);
    return true;
}

// Moves the callbacks out of the inputs, so it has to be their last use. A body showing the
// spoiler placeholder has no text view and gets no selection area. The first call with text
// creates the area, later ones replace its actions, so the menu acts on the message now shown.
void StreamMessageContent::setActions(const StreamViewContext &context, Inputs &inputs)
{
    StreamSelectableText *text = _body->textView();
    if (!text)
        return;
    // The callback holds the facade's address and not the context, so it is the facade that must
    // live as long as the menu action.
    StreamWorkspaceFacade *facade = &context.facade;
    StreamBlacklistSelectionArea::Actions actions;
    actions.addToBlacklist = [facade](QString selection) { return facade->addBlacklistWord(std::move(selection)); };
    actions.addToNotes = std::move(inputs.addToNotes);
    actions.hostLabel = inputs.hideShowLabel;
    actions.hostAction = std::move(inputs.hideOrRestore);
    if (_selection)
        _selection->setActions(std::move(actions));
    else
        _selection = new StreamBlacklistSelectionArea(text, context.texts, context.toasts, std::move(actions));
}

#include "moc_stream_message_content.cpp"
