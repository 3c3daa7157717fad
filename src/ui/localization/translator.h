#pragma once

#include <QHash>
#include <QLocale>
#include <QString>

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
        QString result = text(key);
        for (auto it = arguments.cbegin(); it != arguments.cend(); ++it)
            result.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
        return result;
    }
};
