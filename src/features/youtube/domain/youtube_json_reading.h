#pragma once

#include "core/common/json.h"
#include "core/common/utc_time.h"

#include <QString>
#include <QStringList>

#include <optional>

// The reading rules shared by the YouTube records and normalizers: a field
// that is missing or null gives the fallback, a text field holding another
// kind of value is a TypeError, numbers are truncated to integers (one no
// integer can hold gives the fallback), a flag is
// true only for JSON true, and times are ISO 8601 converted to UTC.
namespace youtube_json {

// The value at `key` of an object, or null (also when `object` is no object).
const Json &field(const Json &object, std::string_view key);
// The object at `key`, or an empty object for anything else; it lives as
// long as `object` does (the empty one for good). Read per chat message: a
// copy of each snippet cost every message its fields once more.
const Json &object(const Json &object, std::string_view key);
std::optional<QString> optionalText(const Json &object, std::string_view key);
QString text(const Json &object, std::string_view key, const QString &fallback);
// The text when it is not blank after trimming (returned untrimmed), else absent.
std::optional<QString> nonBlankText(const std::optional<QString> &text);
qint64 integer(const Json &object, std::string_view key, qint64 fallback = 0);
bool flag(const Json &object, std::string_view key);
std::optional<UtcTime> time(const Json &object, std::string_view key);
// The texts of a list (other items dropped); anything else gives an empty list.
QStringList texts(const Json &object, std::string_view key);

} // namespace youtube_json
