/*
 * Derives display and matching values from the raw id, name and language tags of a hosted voice.
 * The region is read from the first language code, while the short name is cut from the voice
 * name, trying the listed codes before a general tag pattern. Only the compiled patterns are kept
 * between calls; the results are computed afresh from the stored fields.
 */
#include "features/tts/domain/tts_voice_catalog.h"

#include <QRegularExpression>

VoiceDescriptor::VoiceDescriptor(QString id, QString name, QStringList languageCodes, QString tierId)
    : _id(std::move(id)), _name(std::move(name)), _languageCodes(std::move(languageCodes)), _tierId(std::move(tierId))
{
}

std::optional<QString> VoiceDescriptor::primaryLanguageCode() const
{
    if (_languageCodes.isEmpty())
        return std::nullopt;
    return _languageCodes.first().trimmed();
}

std::optional<QString> VoiceDescriptor::regionCode() const
{
    const std::optional<QString> primary = primaryLanguageCode();
    // A blank first code gives a present but empty string, so both cases are ruled out.
    if (!primary || primary->isEmpty())
        return std::nullopt;
    static const QRegularExpression separators(QStringLiteral("[-_]"));
    static const QRegularExpression region(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z]{2}|[0-9]{3}")));
    const QStringList parts = primary->split(separators);
    // Starts at 1 because part 0 is the language and "en" would itself pass as a region.
    // "zh-Hant-TW" skips Hant and gives TW.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (region.match(parts.at(i)).hasMatch())
            return parts.at(i).toUpper();
    }
    return std::nullopt;
}

QString VoiceDescriptor::shortName() const
{
    const QString name = _name.trimmed();
    for (const QString &raw : _languageCodes) {
        const QString code = raw.trimmed();
        if (code.isEmpty())
            continue;
        const QString prefix = code + QLatin1Char('-');
        // The size test keeps a name that is only a prefix, such as "en-US-", from becoming empty.
        if (name.startsWith(prefix) && name.size() > prefix.size())
            return name.mid(prefix.size());
    }
    // Catches tags that are not among the voice's codes: "cmn-CN-Wavenet-A" gives "Wavenet-A".
    static const QRegularExpression tagged(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z]{2,3}(?:-[A-Za-z]{4})?-[A-Za-z]{2,3}-(.+)")));
    const QRegularExpressionMatch match = tagged.match(name);
    if (match.hasMatch() && !match.captured(1).trimmed().isEmpty())
        return match.captured(1).trimmed();
    return name;
}

QString toName(TtsVoiceCatalogStatus status)
{
    switch (status) {
    case TtsVoiceCatalogStatus::idle: return QStringLiteral("idle");
    case TtsVoiceCatalogStatus::loading: return QStringLiteral("loading");
    case TtsVoiceCatalogStatus::loaded: return QStringLiteral("loaded");
    case TtsVoiceCatalogStatus::empty: return QStringLiteral("empty");
    case TtsVoiceCatalogStatus::error: return QStringLiteral("error");
    }
    return QStringLiteral("idle");
}

std::optional<QString> normalizeTtsLanguageCode(const std::optional<QString> &code)
{
    if (!code || code->trimmed().isEmpty())
        return std::nullopt;
    const QString trimmed = code->trimmed();
    // Without a separator the whole code is kept, so "PT" gives "pt".
    qsizetype cut = trimmed.size();
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        if (trimmed.at(i) == QLatin1Char('-') || trimmed.at(i) == QLatin1Char('_')) {
            cut = i;
            break;
        }
    }
    return trimmed.left(cut).toLower();
}
