#pragma once

#include <QHash>
#include <QLocale>
#include <QString>

inline QString fillNamedArguments(const QString &sentence, const QHash<QString, QString> &arguments);

// Turns a localization key ("ui.cancel_77dfd2") into the text of the current
// language. Named arguments fill "{name}" placeholders. A key that no
// language knows comes back as the key itself, so a missing text is seen,
// never silently empty.
class Translator {
public:
    virtual ~Translator() = default;
    virtual QString text(const QString &key) const = 0;
    // The locale of the language the texts are in, for the month names and
    // numbers shown beside them; British English for a fixed table.
    virtual QLocale locale() const { return QLocale(QLocale::English, QLocale::UnitedKingdom); }

    // The same lookup under the name the connectors use.
    QString translate(const QString &key) const { return text(key); }

    QString text(const QString &key, const QHash<QString, QString> &arguments) const
    {
        return fillNamedArguments(text(key), arguments);
    }
};

// Fills the "{name}" placeholders of a sentence in one pass over it: a
// value is placed as it is and never read again, so a viewer named
// "{action}" stays "{action}" whatever else the sentence takes. A
// placeholder without a value is kept as written.
inline QString fillNamedArguments(const QString &sentence, const QHash<QString, QString> &arguments)
{
    if (arguments.isEmpty())
        return sentence;
    QString filled;
    filled.reserve(sentence.size());
    qsizetype at = 0;
    while (at < sentence.size()) {
        const qsizetype open = sentence.indexOf(QLatin1Char('{'), at);
        const qsizetype close = open < 0 ? -1 : sentence.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0) {
            filled += QStringView(sentence).mid(at);
            break;
        }
        const auto value = arguments.constFind(sentence.mid(open + 1, close - open - 1));
        if (value == arguments.cend()) {
            // Not a name ("{{count}" or a brace of the text): the brace
            // stays and the scan goes on right after it.
            filled += QStringView(sentence).mid(at, open + 1 - at);
            at = open + 1;
            continue;
        }
        filled += QStringView(sentence).mid(at, open - at);
        filled += *value;
        at = close + 1;
    }
    return filled;
}
