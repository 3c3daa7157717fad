#include "core/deep_links/data/xdg_url_scheme_registrar.h"

#include "core/common/lumora_exception.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString defaultGroup = QStringLiteral("[Default Applications]");

void writeIfChanged(const QString &path, const QByteArray &content)
{
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return;
    existing.close();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw LumoraException(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
}

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw LumoraException(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    return QString::fromUtf8(file.readAll());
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
        if (c.category() == QChar::Other_Control)
            throw ArgumentError(QStringLiteral("The executable path contains a control character."));
    }
    // Inside a quoted Exec argument, " ` $ and \ are escaped with a backslash
    // and % is doubled; the Exec value as a whole is a desktop entry string,
    // whose own escaping doubles every backslash again.
    QString quoted;
    for (const QChar c : executablePath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return QLatin1Char('"') + quoted + QStringLiteral("\" %u");
}

QString XdgUrlSchemeRegistrar::withDefaultHandler(const QString &mimeAppsList)
{
    const QString entry = QLatin1String(mimeType) + QLatin1Char('=') + QLatin1String(desktopFileName)
                          + QLatin1Char(';');
    QStringList lines = mimeAppsList.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    qsizetype groupStart = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == defaultGroup) {
            groupStart = i;
            break;
        }
    }
    if (groupStart < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(defaultGroup);
        lines.append(entry);
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    qsizetype insertAt = groupStart + 1;
    for (qsizetype i = groupStart + 1; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        if (trimmed.startsWith(QLatin1Char('[')))
            break;
        if (trimmed.section(QLatin1Char('='), 0, 0).trimmed() == QLatin1String(mimeType)) {
            lines[i] = entry;
            return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
        if (!trimmed.isEmpty())
            insertAt = i + 1;
    }
    lines.insert(insertAt, entry);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QCoro::Task<void> XdgUrlSchemeRegistrar::registerScheme()
{
    const QString applications = userDirectory(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
    const QString configuration = userDirectory(QStandardPaths::GenericConfigLocation);
    if (!QDir().mkpath(applications) || !QDir().mkpath(configuration))
        throw LumoraException(QStringLiteral("Could not create the folders of the URL scheme registration."));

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
    writeIfChanged(mimeApps, withDefaultHandler(readText(mimeApps)).toUtf8());
    co_return;
}
