/*
 * Keeps the record of saves that failed: this process's refusals in one map, those told by
 * reporters in another, merged only when read. A writer's refusal enters through refused() and
 * leaves through written(), which also lets go of a writer held for that file. Writers are
 * otherwise kept as weak pointers, so being listed here does not keep them alive. At exit,
 * finish() runs the registered last tries and then logs what waiting() still lists.
 */
#include "core/common/file_saves.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>

#include <utility>
#include <vector>

namespace {
Q_LOGGING_CATEGORY(fileSavesLog, "lumora.saves")
}

QString toName(FileSaveRefusal refusal)
{
    switch (refusal) {
    case FileSaveRefusal::noSpace:
        return QStringLiteral("noSpace");
    case FileSaveRefusal::notPermitted:
        return QStringLiteral("notPermitted");
    case FileSaveRefusal::other:
        break;
    }
    return QStringLiteral("other");
}

// An unknown name gives nothing rather than `other`, so the caller can tell a bad name from a
// refusal of that kind.
std::optional<FileSaveRefusal> fileSaveRefusalFromName(const QString &name)
{
    for (const FileSaveRefusal refusal :
         {FileSaveRefusal::noSpace, FileSaveRefusal::notPermitted, FileSaveRefusal::other})
        if (name == toName(refusal))
            return refusal;
    return std::nullopt;
}

FileSaves::FileSaves(Clock &clock) : _clock(clock) {}

FileSaves::Tell FileSaves::setTell(Tell tell) { return std::exchange(_tell, std::move(tell)); }

void FileSaves::tell(const QString &text) const
{
    // Logged before the listener is looked at, so the text reaches the log with or without one.
    qCWarning(fileSavesLog).noquote() << text;
    if (_tell)
        _tell(text);
}

FileSaves::WaitingChanged FileSaves::setWaitingChanged(WaitingChanged changed)
{
    return std::exchange(_waitingChanged, std::move(changed));
}

void FileSaves::refused(const QString &fileName, FileSaveRefusal why)
{
    // try_emplace leaves an existing entry as it was, so the next line still compares with the old
    // reason. The same file refused twice for noSpace calls back once; noSpace and then
    // notPermitted calls back twice.
    const auto [entry, added] = _waiting.try_emplace(fileName, why);
    const bool changed = added || entry->second != why;
    entry->second = why;
    if (changed && _waitingChanged)
        _waitingChanged();
}

void FileSaves::setReported(const QString &reporter, const std::map<QString, FileSaveRefusal> &files)
{
    const auto found = _reported.find(reporter);
    if (found == _reported.end() ? files.empty() : found->second == files)
        return;
    // With an empty list `found` is a real entry here: an unknown reporter with nothing to report
    // has already returned above.
    if (files.empty())
        _reported.erase(found);
    else
        _reported[reporter] = files;
    if (_waitingChanged)
        _waitingChanged();
}

void FileSaves::written(const QString &fileName)
{
    // Erased before the callback, so a listener that asks refused files anew no longer gets this
    // one from `_waiting`.
    if (_waiting.erase(fileName) > 0 && _waitingChanged)
        _waitingChanged();
    const auto held = _held.find(fileName);
    if (held == _held.end())
        return;
    // Told from inside the held writer's own write: it is let go once that
    // has returned, never inside it.
    std::shared_ptr<void> writer = std::move(held->second);
    _held.erase(held);
    // The queued call has an empty body: it only owns the writer, whose reference goes when the
    // call is disposed of. Without an application there is no event loop to queue on, so the
    // writer is put back.
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, [writer = std::move(writer)] {}, Qt::QueuedConnection);
    else
        _held.emplace(fileName, std::move(writer));
}

std::shared_ptr<void> FileSaves::writer(const QString &path) const
{
    const auto found = _writers.find(path);
    return found == _writers.end() ? nullptr : found->second.lock();
}

void FileSaves::addWriter(const QString &path, const std::weak_ptr<void> &writer)
{
    // Entries of writers that are gone are dropped at each addition, which keeps the map from
    // growing with every path ever used.
    std::erase_if(_writers, [](const auto &entry) { return entry.second.expired(); });
    _writers[path] = writer;
}

void FileSaves::holdUntilWritten(const QString &fileName, std::shared_ptr<void> writer)
{
    _held[fileName] = std::move(writer);
}

QStringList FileSaves::waiting() const
{
    QStringList names;
    for (const NotKept &file : notKept())
        names << file.fileName;
    return names;
}

QList<FileSaves::NotKept> FileSaves::notKept() const
{
    // Starts from this process's refusals because a map's insert skips names already present. For
    // the same reason, when two reporters name one file, the reporter that sorts first gives the
    // reason.
    std::map<QString, FileSaveRefusal> all = _waiting;
    for (const auto &[reporter, files] : _reported)
        all.insert(files.begin(), files.end()); // keeps this process's refusal
    QList<NotKept> files;
    for (const auto &[name, refusal] : all)
        files.append(NotKept{name, refusal});
    return files;
}

int FileSaves::addLastTry(std::function<void()> lastTry)
{
    // Ids only grow and the map is ordered by them, so finish() runs the tries in the order they
    // were added.
    const int id = _nextId++;
    _lastTries.emplace(id, std::move(lastTry));
    return id;
}

void FileSaves::removeLastTry(int id) { _lastTries.erase(id); }

void FileSaves::finish()
{
    // A try may add or remove writers: run the ones there are now.
    std::vector<int> ids;
    for (const auto &entry : _lastTries)
        ids.push_back(entry.first);
    for (const int id : ids) {
        // Looked up again because an earlier try may have removed this one; a try added during the
        // loop is not run.
        const auto found = _lastTries.find(id);
        if (found == _lastTries.end())
            continue;
        // Copied, since the try may call removeLastTry() with its own id and so destroy the stored
        // function while it runs.
        const std::function<void()> lastTry = found->second;
        lastTry();
    }
    if (const QStringList names = waiting(); !names.isEmpty())
        qCWarning(fileSavesLog).noquote() << "Not kept at exit, the disk refused them:" << names.join(u", ");
}
