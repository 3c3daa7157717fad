#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

class Clock;

// Why the disk refused a save, as the program tells it: no room left, no
// permission to write there (a read-only folder), or anything else.
enum class FileSaveRefusal { noSpace, notPermitted, other };
QString toName(FileSaveRefusal refusal);
std::optional<FileSaveRefusal> fileSaveRefusalFromName(const QString &name);

// Where every writer of the streamer's files (settings, queues) tells a save
// the disk refused, and which files still wait for room. One for the whole
// program, made by the composition root and passed down; it outlives every
// writer it is given to.
//
// A writer tells a refused save once, through tell(): the text is the
// failure's own words ("Could not write ui_preferences.json: No space left on
// device"), put in the streamer's language where it is shown. The writer keeps
// the refused state and writes it again on the clock (its retries are not
// told again), with the next change and at exit; refused() and written()
// follow which files are still waiting. finish() gives every waiting file its
// last try; what waits after it was not kept, and the program says so. A
// writer whose owners went before its file was written is held here until it
// is (holdUntilWritten).
class FileSaves {
public:
    using Tell = std::function<void(const QString &text)>;

    explicit FileSaves(Clock &clock);
    FileSaves(const FileSaves &) = delete;
    FileSaves &operator=(const FileSaves &) = delete;

    // The clock the writers retry on.
    Clock &clock() const { return _clock; }

    // Where told failures go (the status line while an account runs);
    // returns the one it replaces. Without one they are only logged.
    Tell setTell(Tell tell);
    void tell(const QString &text) const;

    // A save of `fileName` was refused (the latest refusal says why) /
    // written.
    void refused(const QString &fileName, FileSaveRefusal why = FileSaveRefusal::other);
    void written(const QString &fileName);
    // The files another process of the program (the compact overlay) says
    // its disk still refuses, the whole list each time: it replaces what
    // `reporter` said before and is kept apart from this process's own
    // files, so a name it drops never counts as a file of this process
    // written.
    void setReported(const QString &reporter, const std::map<QString, FileSaveRefusal> &files);
    // The files whose last change is not on disk, by name (this process's
    // and the reported ones, each name once).
    QStringList waiting() const;
    struct NotKept {
        QString fileName;
        FileSaveRefusal refusal = FileSaveRefusal::other;
    };
    // waiting() with why each was refused; a name both this process and a
    // reporter wait for gives this process's refusal.
    QList<NotKept> notKept() const;
    // Called whenever waiting() changes (a file starts or stops waiting);
    // returns the one it replaces.
    using WaitingChanged = std::function<void()>;
    WaitingChanged setWaitingChanged(WaitingChanged changed);

    // A writer's last try of its refused state, run by finish(); the id
    // removes it again (a writer that goes away).
    int addLastTry(std::function<void()> lastTry);
    void removeLastTry(int id);
    // At exit: every writer that still holds a refused state tries it once
    // more now.
    void finish();

    // Expires when this goes: a writer that outlives it (a copy held by a
    // task still running at exit) stops telling and counting through it.
    std::weak_ptr<const void> alive() const { return _alive; }

    // One writer per file: what the writer of `path` still in use keeps (its
    // queue and refused state), for a writer made later for the same file to
    // share; none when there is none.
    std::shared_ptr<void> writer(const QString &path) const;
    void addWriter(const QString &path, const std::weak_ptr<void> &writer);
    // A writer whose owners went while its file still waits for room (a
    // dialog's draft closed on a full disk) is held here and goes on trying
    // on the clock; it is let go, on a later turn of the event loop, once
    // `fileName` is written (or when this goes).
    void holdUntilWritten(const QString &fileName, std::shared_ptr<void> writer);

private:
    Clock &_clock;
    Tell _tell;
    WaitingChanged _waitingChanged;
    std::map<QString, FileSaveRefusal> _waiting;
    std::map<QString, std::map<QString, FileSaveRefusal>> _reported;
    std::map<int, std::function<void()>> _lastTries;
    int _nextId = 1;
    std::map<QString, std::weak_ptr<void>> _writers;
    std::map<QString, std::shared_ptr<void>> _held;
    std::shared_ptr<const int> _alive = std::make_shared<const int>(0);
};
