#include "app/windowing/compact_overlay_snapshot_builder.h"
#include "core/platform/domain/stream_platform_code.h"

#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/unified_event.h"
#include "core/platform/domain/platform_connection.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "features/stream/domain/stream_events_panel_projection.h"
#include "ui/localization/unified_event_type_text.h"
#include "ui/localization/viewer_name_text.h"

#include <algorithm>
#include <limits>

namespace {

// The name the streamer knows the viewer by (a custom name wins), set apart
// for direction and on one line: the overlay draws it before the message on
// the same line, which a name with direction controls must not reorder.
QString overlayViewerName(const StreamWorkspaceFacade &core, const UnifiedEvent &event)
{
    return viewerNameText(core.resolveUser(event.user()).displayName());
}

// A gift combo that is still counting gets its line once it ends.
bool isRunningGiftCombo(const UnifiedEvent &event)
{
    const GiftPayload *gift = payloadAs<GiftPayload>(event.payload());
    return gift && gift->isCombo() && !gift->comboEnded();
}

} // namespace

QString CompactOverlaySnapshotBuilder::platformLabel(StreamPlatform platform)
{
    return shortCode(platform);
}

QString CompactOverlaySnapshotBuilder::fallbackTitle(const Translator &translator, UnifiedEventType type)
{
    return unifiedEventTypeText(translator, type);
}

CompactOverlaySnapshot CompactOverlaySnapshotBuilder::build(const StreamWorkspaceFacade &core, const Translator &translator,
                                                            int generation,
                                                            const CompactOverlayPreferences &preferences, UtcTime now)
{
    CompactOverlaySnapshot snapshot;
    snapshot.generation = generation;
    snapshot.preferences = preferences;
    const QList<UnifiedEvent> events = core.events();

    // The newest chat messages, walked from the newest end. The overlay sits
    // on top of other programs (and of a captured screen), so a spoiler
    // goes out covered until the streamer reveals it; a hidden message goes
    // out with its mark, and the overlay shows it as hidden.
    for (auto it = events.crbegin(); it != events.crend(); ++it) {
        if (snapshot.messages.size() >= preferences.maxMessages)
            break;
        const UnifiedEvent &event = *it;
        if (event.type() != UnifiedEventType::chatMessage)
            continue;
        const MessageModerationDisposition disposition = core.messageModerationFor(event);
        const bool spoiler =
            disposition == MessageModerationDisposition::spoiler && !core.isSpoilerRevealedForStreamer(event);
        const bool hidden = disposition == MessageModerationDisposition::hidden;
        snapshot.messages.append(CompactOverlayMessageEntry{
            .hidden = hidden,
            .id = event.eventId(),
            .platform = toName(event.platform()),
            .spoiler = spoiler,
            .text = spoiler ? translator.text(QStringLiteral("ui.compactOverlaySpoilerMessage"))
                            : (event.payload() ? event.payload()->summary() : QString()),
            .user = overlayViewerName(core, event)});
    }
    std::reverse(snapshot.messages.begin(), snapshot.messages.end());

    // The newest events as the events panel shows them.
    const QList<UnifiedEvent> projected = StreamEventsPanelProjection::project(events, now).events;
    for (auto it = projected.crbegin(); it != projected.crend(); ++it) {
        if (snapshot.events.size() >= preferences.maxEvents)
            break;
        const UnifiedEvent &event = *it;
        QString title;
        if (!isRunningGiftCombo(event)) {
            title = core.eventSummary(event).trimmed();
            if (title.isEmpty())
                title = fallbackTitle(translator, event.type());
        }
        if (title.isEmpty())
            continue;
        snapshot.events.append(CompactOverlayEventEntry{.id = event.eventId(),
                                                        .platform = toName(event.platform()),
                                                        .title = title,
                                                        .user = overlayViewerName(core, event)});
    }
    std::reverse(snapshot.events.begin(), snapshot.events.end());

    for (const PlatformConnection &connection : core.connections())
        snapshot.platforms.append(
            CompactOverlayPlatformEntry{.label = platformLabel(connection.platform()),
                                        .platform = toName(connection.platform()),
                                        .status = toName(connection.status()),
                                        .viewers = int(std::clamp<qint64>(connection.viewerCount(), 0,
                                                                          std::numeric_limits<int>::max())),
                                        .viewersAvailable = connection.viewerCountAvailable()});
    return snapshot;
}
