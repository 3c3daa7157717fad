#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A named group (quality level) of hosted voices.
struct TtsVoiceTier {
    QString id;
    QString label;

    friend bool operator==(const TtsVoiceTier &, const TtsVoiceTier &) = default;
};

// One hosted voice. Two descriptors are equal when their ids are.
class VoiceDescriptor {
public:
    static QString defaultTierId() { return QStringLiteral("basic"); }

    VoiceDescriptor(QString id, QString name, QStringList languageCodes, QString tierId = defaultTierId());

    const QString &id() const { return _id; }
    const QString &name() const { return _name; }
    const QStringList &languageCodes() const { return _languageCodes; }
    const QString &tierId() const { return _tierId; }

    // The first language code, trimmed.
    std::optional<QString> primaryLanguageCode() const;
    // The region subtag of the primary code: two letters upper-cased or three
    // digits (en-GB gives GB, es-419 gives 419, sr-Latn gives none).
    std::optional<QString> regionCode() const;
    // The name without a leading language tag ("en-US-Nova" gives "Nova").
    QString shortName() const;

    friend bool operator==(const VoiceDescriptor &a, const VoiceDescriptor &b) { return a._id == b._id; }

private:
    QString _id;
    QString _name;
    QStringList _languageCodes;
    QString _tierId;
};

// The hosted voice list, in the service's order.
struct TtsVoiceCatalog {
    QString provider;
    QList<TtsVoiceTier> tiers;
    QList<VoiceDescriptor> voices;
};

enum class TtsVoiceCatalogStatus { idle, loading, loaded, empty, error };
QString toName(TtsVoiceCatalogStatus status);

// The comparable language of a code: trimmed, cut at the first "-" or "_",
// lower-cased; none for a blank code (pt-BR and " pt_br" both give "pt").
std::optional<QString> normalizeTtsLanguageCode(const std::optional<QString> &code);
