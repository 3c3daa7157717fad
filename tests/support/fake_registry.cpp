/*
 * Keeps registry writes in memory: each key object, top-level or sub key, writes through a
 * reference to its FakeRegistry, which must outlive it, and values land in one flat map keyed by
 * full path, a bar and the value name.
 */
#include "fake_registry.h"

#include "core/common/lumora_exception.h"

class FakeRegistry::Key final : public RegistryKey {
public:
    Key(FakeRegistry &registry, QString path) : _registry(registry), _path(std::move(path)) { ++_registry._open; }
    ~Key() override
    {
        --_registry._open;
        _registry._closed.append(_path);
    }

    std::unique_ptr<RegistryKey> createSubKey(const QString &path) override
    {
        // A sub key keeps no link to its parent, so either may be closed first.
        return std::make_unique<Key>(_registry, _path + QLatin1Char('\\') + path);
    }

    void setString(const QString &name, const QString &value) override
    {
        // Checked before the insert, so a failing write leaves the earlier value.
        if (_registry._failingValue == name)
            throw LumoraException(QStringLiteral("Access is denied."));
        _registry._values.insert(_path + QLatin1Char('|') + name, value);
    }

private:
    FakeRegistry &_registry;
    QString _path;
};

std::unique_ptr<RegistryKey> FakeRegistry::createKey(const QString &path)
{
    return std::make_unique<Key>(*this, path);
}

QString FakeRegistry::value(const QString &keyPath, const QString &name) const
{
    return _values.value(keyPath + QLatin1Char('|') + name);
}
