#include "features/widgets/data/widget_address_store.h"

#include "core/common/json_number.h"

#include <QSet>

WidgetAddressStore::WidgetAddressStore(JsonPreferenceFile::DirectoryProvider directory, FileSaves *saves)
    : _file(std::move(directory), fileName(), saves)
{
}

WidgetAddressStore::State &WidgetAddressStore::state() const
{
    if (_state)
        return *_state;
    _state.emplace();
    const std::optional<Json> json = _file.readObject();
    if (!json)
        return *_state;
    // Each entry is taken on its own: one damaged entry costs only itself.
    if (const auto ports = json->find("ports"); ports != json->end() && ports->is_object()) {
        for (auto it = ports->begin(); it != ports->end(); ++it) {
            // A file that says more than any account holds was not written by
            // the program: the first entries are kept, the rest go unread.
            if (_state->ports.size() >= maxCopiedPorts)
                break;
            const QString id = fromJsonString(it.key());
            if (id.isEmpty() || !isJsonInteger(it.value()))
                continue;
            if (const std::optional<qint64> port = jsonInteger(it.value(), 1, 65535, OutOfRange::refuse))
                _state->ports.insert(id, static_cast<quint16>(*port));
        }
    }
    if (const auto deleted = json->find("deleted"); deleted != json->end() && deleted->is_array()) {
        // Each id is looked up in a set, so a long forged list costs its length, not its square.
        QSet<QString> seen;
        for (const Json &entry : *deleted) {
            if (!entry.is_string())
                continue;
            const QString id = fromJsonString(entry.get<std::string>());
            if (!id.isEmpty() && !seen.contains(id)) {
                seen.insert(id);
                _state->deleted.append(id);
            }
        }
        if (_state->deleted.size() > maxDeletedWidgets)
            _state->deleted.remove(0, _state->deleted.size() - maxDeletedWidgets);
    }
    return *_state;
}

std::optional<quint16> WidgetAddressStore::copiedPort(const QString &widgetId) const
{
    const State &current = state();
    const auto found = current.ports.constFind(widgetId);
    return found == current.ports.cend() ? std::nullopt : std::optional<quint16>(*found);
}

QHash<QString, quint16> WidgetAddressStore::copiedPorts() const { return state().ports; }

bool WidgetAddressStore::wasDeleted(const QString &widgetId) const { return state().deleted.contains(widgetId); }

void WidgetAddressStore::addressCopied(const QString &widgetId, quint16 port)
{
    State &current = state();
    if (current.ports.value(widgetId) == port)
        return;
    // Only a forged file fills the store: some entry of it makes room, so
    // the file stays within what the next start reads.
    if (!current.ports.contains(widgetId) && current.ports.size() >= maxCopiedPorts)
        current.ports.erase(current.ports.begin());
    current.ports.insert(widgetId, port);
    save();
}

void WidgetAddressStore::widgetDeleted(const QString &widgetId)
{
    State &current = state();
    const bool hadPort = current.ports.remove(widgetId) > 0;
    if (!hadPort && current.deleted.contains(widgetId))
        return;
    current.deleted.removeAll(widgetId);
    current.deleted.append(widgetId);
    while (current.deleted.size() > maxDeletedWidgets)
        current.deleted.removeFirst();
    save();
}

void WidgetAddressStore::save()
{
    const State &current = state();
    Json ports = Json::object();
    for (auto it = current.ports.cbegin(); it != current.ports.cend(); ++it)
        ports[toJsonString(it.key())] = it.value();
    Json deleted = Json::array();
    for (const QString &id : current.deleted)
        deleted.push_back(toJsonString(id));
    const Json json{{"ports", ports}, {"deleted", deleted}};
    if (_file.keepsRefusedWrites()) {
        QCoro::Task<void> queued = _file.write(json);
        return;
    }
    _file.writeNow(json);
}
