/*
 * Reads result rows by column name with strict types. A typed read goes through value(), which
 * asks the shared SqliteColumns for the position and throws StateError for an unknown name. The
 * read then tests the stored type before it takes the value out, and a mismatch ends in throwType,
 * except that textOrNull() answers it with nothing. Only numbers convert into each other: a REAL
 * is truncated to an integer, an INTEGER is widened to a double.
 */
#include "core/storage/database/sqlite_value.h"

#include "core/common/lumora_exception.h"

#include <cmath>
#include <limits>

QString SqliteValue::debugText() const
{
    switch (type()) {
    case Type::null:
        return QStringLiteral("NULL");
    case Type::integer:
        return QString::number(integerValue());
    case Type::real:
        // 17 significant digits tell any two doubles apart; 0.1 prints as 0.10000000000000001.
        return QString::number(realValue(), 'g', 17);
    case Type::text:
        return QLatin1Char('\'') + textValue() + QLatin1Char('\'');
    case Type::blob:
        return QStringLiteral("x'") + QString::fromLatin1(blobValue().toHex()) + QLatin1Char('\'');
    }
    return {};
}

SqliteColumns::SqliteColumns(QStringList names) : _names(std::move(names)) {}

int SqliteColumns::indexOf(QStringView name) const
{
    // Rows have a few dozen columns at most: a scan beats hashing a temporary key.
    for (int i = 0; i < _names.size(); ++i) {
        if (_names.at(i) == name)
            return i;
    }
    return -1;
}

// An empty column list instead of a null pointer lets columnNames() and hasColumn() dereference
// _columns without a test.
SqliteRow::SqliteRow() : _columns(std::make_shared<const SqliteColumns>(QStringList())) {}

SqliteRow::SqliteRow(std::shared_ptr<const SqliteColumns> columns, QList<SqliteValue> values)
    : _columns(std::move(columns)), _values(std::move(values))
{
}

const SqliteValue &SqliteRow::value(QStringView column) const
{
    const int index = _columns->indexOf(column);
    if (index < 0)
        throw StateError(QStringLiteral("No column named \"%1\" in the result.").arg(column));
    return _values.at(index);
}

namespace {

[[noreturn]] void throwType(QStringView column, const char *expected, const SqliteValue &value)
{
    throw TypeError(QStringLiteral("Expected %1 in column \"%2\", found %3.")
                        .arg(QLatin1String(expected), column, value.debugText()));
}

std::int64_t truncatedReal(double value, QStringView column, const SqliteValue &original)
{
    // The bound is 2^63, the first double above the int64 range, so it is refused while -2^63
    // still fits. Casting NaN or an out-of-range double is undefined behaviour, so the test must
    // come before the cast. -2.7 gives -2.
    if (!std::isfinite(value) || value >= 9.2233720368547758e18 || value < -9.2233720368547758e18)
        throwType(column, "an integer", original);
    return static_cast<std::int64_t>(value);
}

} // namespace

QString SqliteRow::text(QStringView column) const
{
    const SqliteValue &v = value(column);
    if (!v.isText())
        throwType(column, "text", v);
    return v.textValue();
}

std::optional<QString> SqliteRow::textOrNull(QStringView column) const
{
    const SqliteValue &v = value(column);
    if (!v.isText())
        return std::nullopt;
    return v.textValue();
}

std::int64_t SqliteRow::integer(QStringView column) const
{
    const SqliteValue &v = value(column);
    if (v.isInteger())
        return v.integerValue();
    if (v.isReal())
        return truncatedReal(v.realValue(), column, v);
    throwType(column, "an integer", v);
}

std::optional<std::int64_t> SqliteRow::integerOrNull(QStringView column) const
{
    if (value(column).isNull())
        return std::nullopt;
    return integer(column);
}

double SqliteRow::real(QStringView column) const
{
    const SqliteValue &v = value(column);
    if (v.isReal())
        return v.realValue();
    // Above 2^53 not every integer has its own double: 9007199254740993 reads as 9007199254740992.
    if (v.isInteger())
        return static_cast<double>(v.integerValue());
    throwType(column, "a number", v);
}

QString sqlPlaceholders(qsizetype count)
{
    QStringList marks;
    marks.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QStringLiteral(", "));
}
