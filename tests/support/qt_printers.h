/*
 * Writes Qt values as text through PrintTo overloads chosen by the argument's type. Strings and
 * bytes come in quotes and addresses in angle brackets, which keeps empty values visible. The
 * optional overloads share one helper that hands a held value to the plain overload.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <ostream>

// Readable GoogleTest failure output for Qt values.
inline void PrintTo(const QString &value, std::ostream *out) { *out << '"' << value.toStdString() << '"'; }
inline void PrintTo(const QByteArray &value, std::ostream *out) { *out << '"' << value.toStdString() << '"'; }
inline void PrintTo(const QUrl &value, std::ostream *out) { *out << '<' << value.toString().toStdString() << '>'; }
// Items are not quoted: the list "a", "b" prints as [a, b], just like a single item "a, b".
inline void PrintTo(const QStringList &value, std::ostream *out)
{
    *out << '[' << value.join(QStringLiteral(", ")).toStdString() << ']';
}
template <typename T>
void printOptional(const std::optional<T> &value, std::ostream *out)
{
    if (value)
        PrintTo(*value, out);
    else
        *out << "(nothing)";
}
inline void PrintTo(const std::optional<QString> &value, std::ostream *out) { printOptional(value, out); }
inline void PrintTo(const std::optional<QUrl> &value, std::ostream *out) { printOptional(value, out); }
inline void PrintTo(const std::optional<QStringList> &value, std::ostream *out) { printOptional(value, out); }
