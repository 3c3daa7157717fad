#include "fake_desktop_core.h"

#include <algorithm>

FakeDesktopCore::FakeDesktopCore(QObject *parent) : FakeStreamWorkspace<DesktopCoreFacade>(parent)
{
    rankingsWidth = 320;
    liveColumnWidth = 320;
    panelOrder = defaultStreamPanelOrder();
    topLikersPanel = true;
    topDonatorsPanel = true;
    liveViewersPanel = true;
    moderationEventsInChat = true;
    summaryThreshold = 50;
    summaryInterval = 10;
}

void FakeDesktopCore::clearStatusMessage()
{
    if (!status)
        return;
    status.reset();
    notify();
}

QCoro::Task<void> FakeDesktopCore::shutdown()
{
    ++shutdowns;
    co_return;
}

void FakeDesktopCore::setFlag(bool &field, bool value, const char *call)
{
    calls << QStringLiteral("%1 %2").arg(QString::fromLatin1(call)).arg(value);
    if (field == value)
        return;
    field = value;
    ++settingsRevision;
    notify();
}

QCoro::Task<void> FakeDesktopCore::setShowMusicWorkspacePanel(bool show)
{
    enter(QStringLiteral("setShowMusicWorkspacePanel"), QString::number(show));
    musicPanelShown = show;
    ++settingsRevision;
    notify();
    co_return;
}

QCoro::Task<QList<StreamMarker>> FakeDesktopCore::streamMarkersForSession(QString sessionId)
{
    QList<StreamMarker> result;
    for (const StreamMarker &marker : std::as_const(markers))
        if (marker.sessionId() == sessionId)
            result.append(marker);
    std::stable_sort(result.begin(), result.end(), [](const StreamMarker &a, const StreamMarker &b) {
        return a.markedAt() != b.markedAt() ? a.markedAt() < b.markedAt() : a.createdAt() < b.createdAt();
    });
    co_return result;
}

QCoro::Task<StreamMarker> FakeDesktopCore::createStreamMarker(std::chrono::microseconds adjustment, UtcTime capturedAt,
                                                              std::optional<QString> description, QString sessionId,
                                                              StreamMarkerAuthor createdBy)
{
    enter(QStringLiteral("createStreamMarker"), sessionId);
    StreamMarker marker(QStringLiteral("marker-%1").arg(markers.size() + 1), sessionId, capturedAt,
                        capturedAt + adjustment, std::move(description), markerNow, markerNow, std::move(createdBy),
                        {});
    markers.append(marker);
    notify();
    co_return marker;
}

QCoro::Task<StreamMarker> FakeDesktopCore::updateStreamMarker(std::chrono::microseconds adjustment,
                                                              std::optional<QString> description, StreamMarker marker)
{
    enter(QStringLiteral("updateStreamMarker"), marker.markerId());
    StreamMarker updated(marker.markerId(), marker.sessionId(), marker.capturedAt(), marker.capturedAt() + adjustment,
                         std::move(description), marker.createdAt(), markerNow, marker.createdBy(),
                         marker.platformTimestamps());
    for (StreamMarker &stored : markers)
        if (stored.markerId() == updated.markerId())
            stored = updated;
    notify();
    co_return updated;
}

QCoro::Task<void> FakeDesktopCore::deleteStreamMarker(StreamMarker marker)
{
    enter(QStringLiteral("deleteStreamMarker"), marker.markerId());
    markers.removeIf([&](const StreamMarker &stored) { return stored.markerId() == marker.markerId(); });
    notify();
    co_return;
}

void FakeDesktopCore::requestQuickMarker(const QString &sessionId, UtcTime capturedAt)
{
    quickMarker = StreamMarkerQuickAddRequest{quickMarker ? quickMarker->sequence + 1 : 1, sessionId, capturedAt};
    notify();
}

#include "moc_fake_desktop_core.cpp"
