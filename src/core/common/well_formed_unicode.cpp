#include "core/common/well_formed_unicode.h"

QString ensureWellFormedUnicode(const QString &text)
{
    const qsizetype size = text.size();
    const QChar *units = text.constData();
    qsizetype firstBad = -1;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar unit = units[i];
        if (unit.isHighSurrogate()) {
            if (i + 1 < size && units[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            firstBad = i;
            break;
        }
        if (unit.isLowSurrogate()) {
            firstBad = i;
            break;
        }
    }
    if (firstBad < 0)
        return text;

    QString repaired = text;
    QChar *out = repaired.data();
    for (qsizetype i = firstBad; i < size; ++i) {
        const QChar unit = out[i];
        if (unit.isHighSurrogate()) {
            if (i + 1 < size && out[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            out[i] = QChar(QChar::ReplacementCharacter);
        } else if (unit.isLowSurrogate()) {
            out[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    return repaired;
}

namespace {

std::string repairedUtf8(const std::string &utf8)
{
    const QString text = QString::fromStdString(utf8); // invalid bytes become U+FFFD
    return text.toStdString();
}

bool isValidUtf8(const std::string &utf8)
{
    return QString::fromStdString(utf8).toStdString() == utf8;
}

} // namespace

Json ensureWellFormedJsonUnicode(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::string: {
        const auto &text = value.get_ref<const std::string &>();
        return isValidUtf8(text) ? value : Json(repairedUtf8(text));
    }
    case Json::value_t::array: {
        Json result = Json::array();
        for (const auto &item : value)
            result.push_back(ensureWellFormedJsonUnicode(item));
        return result;
    }
    case Json::value_t::object: {
        Json result = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::string key = isValidUtf8(it.key()) ? it.key() : repairedUtf8(it.key());
            result[key] = ensureWellFormedJsonUnicode(it.value());
        }
        return result;
    }
    default:
        return value;
    }
}
