/*
 * Registers the scheme through two files, a desktop entry and the user's mimeapps.list.
 * registerScheme() settles both folders first, then writes the entry, and only then the list that
 * refers to it, so a failure on the entry leaves the list untouched. The list's new content is
 * computed from its current bytes by withDefaultHandler(), which touches no file itself, and both
 * results are compared with what is on disk before saving.
 */
#include "core/deep_links/data/xdg_url_scheme_registrar.h"

#include "core/common/checked_file_save.h"
#include "core/common/desktop_entry_exec.h"
#include "core/common/lumora_exception.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

const QString defaultGroup = QStringLiteral("[Default Applications]");

void writeIfChanged(const QString &path, const QByteArray &content)
{
    QFile existing(path);
    // A missing or unreadable file counts as changed and goes on to the save.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return;
    existing.close();
    saveFileChecked(path, content);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    // Only a missing file may count as empty. If an unreadable mimeapps.list did too, it would be
    // replaced by one holding nothing but our entry.
    if (!file.open(QIODevice::ReadOnly))
        throw LumoraException(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

QString userDirectory(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty())
        throw LumoraException(QStringLiteral("The user's data and configuration folders are unknown."));
    return path;
}

} // namespace

XdgUrlSchemeRegistrar::XdgUrlSchemeRegistrar(QString executablePath) : _executablePath(std::move(executablePath))
{
}

QString XdgUrlSchemeRegistrar::execLine(const QString &executablePath)
{
    for (const QChar c : executablePath) {
        // A line break in the path would end the Exec line and start another line of the entry.
        if (c.category() == QChar::Other_Control)
            throw ArgumentError(QStringLiteral("The executable path contains a control character."));
    }
    // The field code is added after the path is quoted and escaped, so it remains a code that the
    // launcher replaces with the address.
    return desktopEntryStringValue(desktopExecArgument(executablePath)) + QStringLiteral(" %u");
}

// Works on the bytes: other programs' entries may hold bytes that are not
// UTF-8 (a path in a legacy encoding), and decoding and encoding them again
// would change them. Only our own line is written; every other line keeps
// its bytes.
QByteArray XdgUrlSchemeRegistrar::withDefaultHandler(const QByteArray &mimeAppsList)
{
    const QByteArray group = defaultGroup.toUtf8();
    const QByteArray type = QByteArray(mimeType);
    const QByteArray entry = type + '=' + QByteArray(desktopFileName) + ';';
    QList<QByteArray> lines = mimeAppsList.split('\n');
    // A final newline makes split() yield an empty last element. Dropping it keeps "a\n" from
    // growing a blank line, since each return adds the newline back.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    qsizetype groupStart = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == group) {
            groupStart = i;
            break;
        }
    }
    if (groupStart < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QByteArray());
        lines.append(group);
        lines.append(entry);
        return lines.join('\n') + '\n';
    }
    qsizetype insertAt = groupStart + 1;
    for (qsizetype i = groupStart + 1; i < lines.size(); ++i) {
        const QByteArray trimmed = lines[i].trimmed();
        // The next group header ends the search, so the same type listed under another group is
        // left alone.
        if (trimmed.startsWith('['))
            break;
        const qsizetype equals = trimmed.indexOf('=');
        // The whole key is compared, so a longer type that merely starts with ours does not match.
        if ((equals < 0 ? trimmed : trimmed.left(equals)).trimmed() == type) {
            lines[i] = entry;
            return lines.join('\n') + '\n';
        }
        // Tracks the place after the group's last non-blank line. With the header at 0, an entry
        // at 1, a blank at 2 and the next header at 3, the new line goes in at 2, before the
        // blank.
        if (!trimmed.isEmpty())
            insertAt = i + 1;
    }
    lines.insert(insertAt, entry);
    return lines.join('\n') + '\n';
}

QCoro::Task<void> XdgUrlSchemeRegistrar::registerScheme()
{
    const QString applications = userDirectory(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
    const QString configuration = userDirectory(QStandardPaths::GenericConfigLocation);
    if (!QDir().mkpath(applications) || !QDir().mkpath(configuration))
        throw LumoraException(QStringLiteral("Could not create the folders of the URL scheme registration."));

    // Both places are filled by one arg() call, so percent signs in the executable path are not
    // taken for places.
    const QString desktopEntry = QStringLiteral("[Desktop Entry]\n"
                                                "Type=Application\n"
                                                "Name=Lumora Desk\n"
                                                "Comment=Opens lumora: links in Lumora Desk\n"
                                                "Exec=%1\n"
                                                "Terminal=false\n"
                                                "NoDisplay=true\n"
                                                "MimeType=%2;\n")
                                     .arg(execLine(_executablePath), QLatin1String(mimeType));
    writeIfChanged(applications + QLatin1Char('/') + QLatin1String(desktopFileName), desktopEntry.toUtf8());

    const QString mimeApps = configuration + QStringLiteral("/mimeapps.list");
    // On a second run the entry is replaced by itself, the bytes match and nothing is saved.
    writeIfChanged(mimeApps, withDefaultHandler(readBytes(mimeApps)));
    co_return;
}
