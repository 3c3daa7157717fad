#pragma once

#include "core/deep_links/domain/registry_writer.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

// An in-memory registry hive for the logic of Windows registry writers.
// Keys are full paths ("Software\\Classes\\lumora\\DefaultIcon"); an empty
// value name is the key's default value.
class FakeRegistry final : public RegistryWriter {
public:
    std::unique_ptr<RegistryKey> createKey(const QString &path) override;

    // Every value as "<key path>|<value name>" -> value.
    QMap<QString, QString> values() const { return _values; }
    QString value(const QString &keyPath, const QString &name = {}) const;
    // Key paths in the order they were closed.
    QStringList closedKeys() const { return _closed; }
    int openKeys() const { return _open; }
    // Setting this value name fails from now on (as with access denied).
    void failWritesOf(const QString &valueName) { _failingValue = valueName; }

private:
    class Key;
    QMap<QString, QString> _values;
    QStringList _closed;
    int _open = 0;
    std::optional<QString> _failingValue;
};
