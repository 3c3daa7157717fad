#include "app/windowing/xdg_autostart_registration.h"

#include "core/common/lumora_exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

XdgAutostartRegistration::XdgAutostartRegistration(QString autostartDirectory, QString executablePath)
    : _directory(std::move(autostartDirectory)), _executable(std::move(executablePath))
{
}

XdgAutostartRegistration XdgAutostartRegistration::forThisUser()
{
    // Not QStandardPaths: it takes a relative $XDG_CONFIG_HOME as it is,
    // where the XDG rule is to ignore it.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::home().filePath(QStringLiteral(".config"));
    return XdgAutostartRegistration(QDir(config).filePath(QStringLiteral("autostart")),
                                    QCoreApplication::applicationFilePath());
}

QString XdgAutostartRegistration::entryPath() const
{
    return QDir(_directory).filePath(QLatin1String(applicationId) + QStringLiteral(".desktop"));
}

QString XdgAutostartRegistration::commandFor(const QString &executablePath)
{
    // Inside a quoted argument the quote, backtick, dollar and backslash
    // take a backslash; a percent sign would start a field code.
    QString quoted;
    quoted.reserve(executablePath.size() + 2);
    quoted += QLatin1Char('"');
    for (const QChar c : executablePath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

QString XdgAutostartRegistration::escapeEntryValue(const QString &value)
{
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': escaped += QStringLiteral("\\\\"); break;
        case '\n': escaped += QStringLiteral("\\n"); break;
        case '\t': escaped += QStringLiteral("\\t"); break;
        case '\r': escaped += QStringLiteral("\\r"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

QString XdgAutostartRegistration::unescapeEntryValue(const QString &value)
{
    QString plain;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            plain += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': plain += QLatin1Char(' '); break;
        case 'n': plain += QLatin1Char('\n'); break;
        case 't': plain += QLatin1Char('\t'); break;
        case 'r': plain += QLatin1Char('\r'); break;
        default: plain += next;
        }
    }
    return plain;
}

bool XdgAutostartRegistration::isEnabled() const
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inMainGroup = false;
    std::optional<QString> exec;
    bool hidden = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QStringLiteral("Exec"))
            exec = unescapeEntryValue(value);
        else if (key == QStringLiteral("Hidden"))
            hidden = value == QStringLiteral("true");
    }
    return !hidden && exec && *exec == commandFor(_executable);
}

void XdgAutostartRegistration::enable()
{
    if (!QDir().mkpath(_directory))
        throw StateError(QStringLiteral("Could not create the folder %1").arg(_directory));
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly))
        throw StateError(QStringLiteral("Could not write %1: %2").arg(entryPath(), file.errorString()));
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Lumora Desk\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(escapeEntryValue(commandFor(_executable)));
    const QByteArray bytes = entry.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw StateError(QStringLiteral("Could not write %1: %2").arg(entryPath(), file.errorString()));
}

void XdgAutostartRegistration::disable()
{
    if (!QDir().mkpath(_directory))
        throw StateError(QStringLiteral("Could not create the folder %1").arg(_directory));
    QFile file(entryPath());
    if (file.exists() && !file.remove())
        throw StateError(QStringLiteral("Could not remove %1: %2").arg(entryPath(), file.errorString()));
}
