#include "app/runtime/desktop_core_facade.h"

#include "core/common/lumora_exception.h"

namespace {

// What a runtime without a marker store answers to a change.
[[noreturn]] void failWithoutStreamMarkerStore()
{
    throw StateError(QStringLiteral("Stream markers are not available for this account."));
}

} // namespace

QCoro::Task<QList<StreamMarker>> DesktopCoreFacade::streamMarkersForSession(QString)
{
    co_return QList<StreamMarker>();
}

QCoro::Task<StreamMarker> DesktopCoreFacade::createStreamMarker(std::chrono::microseconds, UtcTime,
                                                                std::optional<QString>, QString, StreamMarkerAuthor)
{
    failWithoutStreamMarkerStore();
    co_return StreamMarker();
}

QCoro::Task<StreamMarker> DesktopCoreFacade::updateStreamMarker(std::chrono::microseconds, std::optional<QString>,
                                                                StreamMarker)
{
    failWithoutStreamMarkerStore();
    co_return StreamMarker();
}

QCoro::Task<void> DesktopCoreFacade::deleteStreamMarker(StreamMarker)
{
    failWithoutStreamMarkerStore();
    co_return;
}

#include "moc_desktop_core_facade.cpp"
