/*
 * Reads and writes one desktop entry file that starts the program at login. The file itself is the
 * only record of the setting: isEnabled() parses it on each call, enable() merges the program's
 * keys into it and disable() removes it. Reading and writing share readEntry(), which keeps each
 * line's text and marks the keys of the main group, so lines that are not the program's can be
 * written back unchanged. The command is built by commandFor() on both sides, which keeps the
 * comparison in step with what is written.
 */
#include "app/windowing/xdg_autostart_registration.h"

#include "core/common/checked_file_save.h"
#include "core/common/desktop_entry_exec.h"
#include "core/common/lumora_exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>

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
    const QString path = desktopExecArgument(executablePath);
    return executablePath.contains(QLatin1Char('%')) ? QStringLiteral("env ") + path : path;
}

namespace {

// One line of an entry file, with its key when it is a key of the main
// group ("[Desktop Entry]").
struct EntryLine {
    QString text;
    QString mainGroupKey;
};

// A file that cannot be opened gives no lines and no main group, which isEnabled() reads as
// disabled and enable() as an entry to begin afresh.
QList<EntryLine> readEntry(const QString &path, bool *hasMainGroup)
{
    QList<EntryLine> lines;
    *hasMainGroup = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    bool inMainGroup = false;
    for (const QString &raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        EntryLine line{raw, QString()};
        const QString trimmed = raw.trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            // Each group header sets the flag again, so an Exec line under another group, such as
            // a desktop action, gets no key and is not taken for the program's.
            inMainGroup = trimmed == QStringLiteral("[Desktop Entry]");
            *hasMainGroup = *hasMainGroup || inMainGroup;
        } else if (inMainGroup && !trimmed.startsWith(QLatin1Char('#'))) {
            const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
            // A line that begins with "=" has no key. Spaces around the key are dropped, so "Exec
            // = x" counts as Exec, while "Name[de]" stays a key different from "Name".
            if (equals > 0)
                line.mainGroupKey = trimmed.left(equals).trimmed();
        }
        lines.append(line);
    }
    // The split leaves an empty piece after the final line break.
    if (!lines.isEmpty() && lines.constLast().text.isEmpty())
        lines.removeLast();
    return lines;
}

QString valueOf(const EntryLine &line)
{
    // Cuts at the first "=" only: "Exec=run --a=b" gives "run --a=b".
    return line.text.mid(line.text.indexOf(QLatin1Char('=')) + 1).trimmed();
}

} // namespace

bool XdgAutostartRegistration::isEnabled() const
{
    bool hasMainGroup = false;
    // If a key is repeated, the last Exec counts, but a single line that switches the entry off is
    // enough, whatever follows it.
    std::optional<QString> exec;
    bool off = false;
    for (const EntryLine &line : readEntry(entryPath(), &hasMainGroup)) {
        if (line.mainGroupKey == QStringLiteral("Exec"))
            exec = valueOf(line);
        else if (line.mainGroupKey == QStringLiteral("Hidden"))
            off = off || valueOf(line) == QStringLiteral("true");
        else if (line.mainGroupKey == QStringLiteral("X-GNOME-Autostart-enabled"))
            off = off || valueOf(line) == QStringLiteral("false");
    }
    // Compared as arguments: an entry written before plain paths were left
    // unquoted starts the same program.
    if (off || !exec)
        return false;
    const std::optional<QStringList> arguments = desktopExecArguments(*exec);
    // The expected command goes through desktopEntryStringValue() as in enable(), so both sides
    // are parsed from the form used in the file. An entry whose command gives no argument list
    // reads as disabled.
    return arguments && arguments == desktopExecArguments(desktopEntryStringValue(commandFor(_executable)));
}

void XdgAutostartRegistration::enable()
{
    // env, which starts a path with "%" (see commandFor), would take one
    // with "=" as well for a variable to set.
    if (_executable.contains(QLatin1Char('%')) && _executable.contains(QLatin1Char('=')))
        throw StateError(QStringLiteral("The program's path %1 holds both \"%\" and \"=\", so the desktop cannot "
                                        "start it at login; move the program to another folder")
                             .arg(_executable));
    if (!QDir().mkpath(_directory))
        throw StateError(QStringLiteral("Could not create the folder %1").arg(_directory));
    // The keys this program owns; every other line of an existing entry
    // (the streamer's or the desktop's additions) stays as it was.
    const QList<std::pair<QString, QString>> owned{
        {QStringLiteral("Exec"), desktopEntryStringValue(commandFor(_executable))},
        {QStringLiteral("Hidden"), QStringLiteral("false")},
        {QStringLiteral("X-GNOME-Autostart-enabled"), QStringLiteral("true")},
    };
    bool hasMainGroup = false;
    QList<EntryLine> lines = readEntry(entryPath(), &hasMainGroup);
    // A file without the main group is not merged: its lines are replaced by this skeleton, and
    // writeMissing() adds Exec and X-GNOME-Autostart-enabled below it.
    if (!hasMainGroup) {
        lines = {{QStringLiteral("[Desktop Entry]"), QString()},
                 {QStringLiteral("Type=Application"), QStringLiteral("Type")},
                 {QStringLiteral("Name=Lumora Desk"), QStringLiteral("Name")},
                 {QStringLiteral("Terminal=false"), QStringLiteral("Terminal")}};
    }
    QStringList text;
    bool inMainGroup = false;
    QSet<QString> written;
    // An absent Hidden is not added, since an entry without it is not hidden; one already there is
    // rewritten to false. Every owned key is then marked as written, so a later call adds nothing
    // twice.
    const auto writeMissing = [&] {
        for (const auto &[key, value] : owned) {
            if (!written.contains(key) && !(key == QStringLiteral("Hidden")))
                text << key + QLatin1Char('=') + value;
            written.insert(key);
        }
    };
    for (const EntryLine &line : std::as_const(lines)) {
        const QString trimmed = line.text.trimmed();
        // Missing keys go in before the next group's header; after it they would belong to that
        // group.
        if (trimmed.startsWith(QLatin1Char('['))) {
            if (inMainGroup)
                writeMissing();
            inMainGroup = trimmed == QStringLiteral("[Desktop Entry]");
        }
        const auto own = std::find_if(owned.cbegin(), owned.cend(),
                                      [&line](const auto &pair) { return pair.first == line.mainGroupKey; });
        if (own == owned.cend()) {
            // Lines of other groups have an empty key, match no owned key and are copied here too.
            text << line.text;
        } else if (!written.contains(own->first)) {
            // The first line of an owned key is replaced in its place and later repeats of it are
            // dropped, so no old value can follow the new one.
            text << own->first + QLatin1Char('=') + own->second;
            written.insert(own->first);
        }
    }
    if (inMainGroup)
        writeMissing();

    // The one line break added here is the one readEntry() takes off again, so enabling repeatedly
    // does not pile up empty lines.
    saveFileChecked(entryPath(), (text.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

void XdgAutostartRegistration::disable()
{
    if (!QDir().mkpath(_directory))
        throw StateError(QStringLiteral("Could not create the folder %1").arg(_directory));
    QFile file(entryPath());
    // No entry means already disabled, so a missing file is not an error.
    if (file.exists() && !file.remove())
        throw StateError(QStringLiteral("Could not remove %1: %2").arg(entryPath(), file.errorString()));
}
