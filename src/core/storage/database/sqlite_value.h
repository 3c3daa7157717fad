#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

// One SQLite value: NULL, INTEGER, REAL, TEXT or BLOB. Used both for bound
// parameters and for the columns of a result row.
//
// Parameters are always bound, never spliced into SQL text:
//   co_await database.execute(QStringLiteral("DELETE FROM t WHERE id = ?"), {id});
// Conversions: bool binds 0/1, every integer type binds INTEGER, std::optional
// binds NULL when empty, nullptr binds NULL, QByteArray binds a BLOB.
class SqliteValue {
public:
    using Storage = std::variant<std::nullptr_t, std::int64_t, double, QString, QByteArray>;
    enum class Type { null, integer, real, text, blob };

    SqliteValue() : _storage(nullptr) {}
    SqliteValue(std::nullptr_t) : _storage(nullptr) {}
    SqliteValue(bool value) : _storage(std::int64_t{value ? 1 : 0}) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    SqliteValue(T value) : _storage(static_cast<std::int64_t>(value))
    {
    }
    SqliteValue(double value) : _storage(value) {}
    SqliteValue(QString value) : _storage(std::move(value)) {}
    SqliteValue(const char *utf8) : _storage(QString::fromUtf8(utf8)) {}
    SqliteValue(QByteArray blob) : _storage(std::move(blob)) {}
    template <typename T>
    SqliteValue(const std::optional<T> &value) : SqliteValue()
    {
        if (value)
            *this = SqliteValue(*value);
    }

    Type type() const { return static_cast<Type>(_storage.index()); }
    bool isNull() const { return type() == Type::null; }
    bool isInteger() const { return type() == Type::integer; }
    bool isReal() const { return type() == Type::real; }
    bool isNumber() const { return isInteger() || isReal(); }
    bool isText() const { return type() == Type::text; }
    bool isBlob() const { return type() == Type::blob; }

    // Unchecked access; call only after testing the type.
    std::int64_t integerValue() const { return std::get<std::int64_t>(_storage); }
    double realValue() const { return std::get<double>(_storage); }
    const QString &textValue() const { return std::get<QString>(_storage); }
    const QByteArray &blobValue() const { return std::get<QByteArray>(_storage); }

    const Storage &storage() const { return _storage; }

    // "NULL", "42", "1.5", "'text'" or "x'0a0b'", for messages and tests.
    QString debugText() const;

    friend bool operator==(const SqliteValue &, const SqliteValue &) = default;

private:
    Storage _storage;
};

using SqliteParams = QList<SqliteValue>;

// The column names of one result, shared by all its rows.
class SqliteColumns {
public:
    explicit SqliteColumns(QStringList names);

    const QStringList &names() const { return _names; }
    int count() const { return static_cast<int>(_names.size()); }
    // Index of the first column of that name, or -1.
    int indexOf(QStringView name) const;

private:
    QStringList _names;
};

// One result row with access by position or by column name. The typed reads
// throw TypeError when the stored value does not have the asked type, and
// StateError when the statement has no such column: a row that does not fit
// the schema fails the read that met it instead of reading as a default.
class SqliteRow {
public:
    SqliteRow(); // no columns
    SqliteRow(std::shared_ptr<const SqliteColumns> columns, QList<SqliteValue> values);

    int columnCount() const { return static_cast<int>(_values.size()); }
    const QStringList &columnNames() const { return _columns->names(); }
    bool hasColumn(QStringView name) const { return _columns->indexOf(name) >= 0; }

    const SqliteValue &at(int index) const { return _values.at(index); }
    const SqliteValue &value(QStringView column) const;
    const SqliteValue &operator[](QStringView column) const { return value(column); }

    bool isNull(QStringView column) const { return value(column).isNull(); }
    // TEXT; any other type (NULL included) is a TypeError.
    QString text(QStringView column) const;
    // TEXT, or nothing for any other type (NULL included).
    std::optional<QString> textOrNull(QStringView column) const;
    // INTEGER, or a REAL truncated towards zero; anything else is a TypeError.
    std::int64_t integer(QStringView column) const;
    // Like integer(), but NULL gives nothing.
    std::optional<std::int64_t> integerOrNull(QStringView column) const;
    // REAL or INTEGER; anything else is a TypeError.
    double real(QStringView column) const;

private:
    std::shared_ptr<const SqliteColumns> _columns;
    QList<SqliteValue> _values;
};

using SqliteRows = QList<SqliteRow>;

// "?, ?, ?": one placeholder per bound value of an IN (...) list.
QString sqlPlaceholders(qsizetype count);

// What a write statement did.
struct SqliteExecResult {
    std::int64_t changes = 0;
    std::int64_t lastInsertRowId = 0;
};
