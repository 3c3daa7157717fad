#include "core/storage/serialization/json_value_codec.h"

#include "core/common/lumora_exception.h"
#include "core/common/well_formed_unicode.h"

QString encodeJsonValue(const Json &value)
{
    // dumpJson replaces invalid UTF-8 while writing, which is the repair of
    // every text and key without copying the document first.
    return dumpJsonText(value);
}

Json decodeJsonValue(const QString &text) { return ensureWellFormedJsonUnicode(parseJson(text)); }

Json decodeJsonMap(const QString &text)
{
    Json value = decodeJsonValue(text);
    if (!value.is_object())
        throw FormatException(QStringLiteral("Expected a JSON object."));
    return value;
}
