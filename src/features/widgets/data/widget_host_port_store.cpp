/*
 * Reads and replaces a one-value JSON file, treating unusable content as no stored port.
 */
#include "features/widgets/data/widget_host_port_store.h"

#include "core/common/json_number.h"

WidgetHostPortStore::WidgetHostPortStore(JsonPreferenceFile::DirectoryProvider directory, FileSaves *saves)
    : _file(std::move(directory), fileName(), saves)
{
}

std::optional<quint16> WidgetHostPortStore::read() const
{
    const std::optional<Json> json = _file.readObject();
    // The key is checked first because at() throws when it is missing.
    if (!json || !json->contains("port") || !isJsonInteger(json->at("port")))
        return std::nullopt;
    // A value out of range is refused, not clamped, so the cast below cannot cut it.
    const std::optional<qint64> port = jsonInteger(json->at("port"), 1, 65535, OutOfRange::refuse);
    if (!port)
        return std::nullopt;
    return static_cast<quint16>(*port);
}

void WidgetHostPortStore::write(quint16 port)
{
    if (_file.keepsRefusedWrites()) {
        // The task is not awaited; dropping it leaves the write running.
        QCoro::Task<void> queued = _file.write(Json{{"port", port}});
        return;
    }
    _file.writeNow(Json{{"port", port}});
}
