#pragma once

#include "core/common/async_write_queue.h"
#include "core/common/completion.h"
#include "core/common/lifetime_guard.h"
#include "features/notes/data/lumora_notes_store.h"
#include "features/notes/domain/lumora_note.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <optional>

#include "core/common/clock.h"

// The signed-in account's notes in memory. Every change applies at once and
// is saved 350 ms after the last change (or at flush()); saves run one after
// another, each writing the list as it was when it was queued. A failed save
// keeps the notes dirty, records the failure in lastSaveError() and tells
// the listeners; the notes are written again saveRetryDelay later (on the
// clock, until a save succeeds: a full disk that has room again), or with
// the next change or flush, whichever comes first.
class FileSaves;

class LumoraNotesController final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds autosaveDelay{350};
    static constexpr std::chrono::seconds saveRetryDelay{5};

    // Reads the store; never fails. A file that cannot be read is moved
    // aside and the notes come from the readable ".bak" or start empty, as
    // loadRecovery() tells (LumoraNotesStore::recover).
    static QCoro::Task<std::unique_ptr<LumoraNotesController>> load(LumoraNotesStore store, Clock &clock);

    ~LumoraNotesController() override;

    // Newest change first.
    QList<LumoraNote> notes() const;
    std::optional<LumoraNote> byId(const QString &id) const;

    LumoraNote create(const QString &title, const QString &body = QString());
    // None when title and body are both blank.
    std::optional<LumoraNote> createIfNotEmpty(const QString &body, const QString &title = QString());
    void update(const QString &id, std::optional<QString> title, std::optional<QString> body);
    // Adds the text below the body ("\n\n" between, "" when the body is
    // empty, "\n" when it already ends in one); blank text changes nothing.
    void append(const QString &noteId, const QString &text);
    void remove(const QString &id);
    void selectPanelNote(const std::optional<QString> &id);

    const std::optional<QString> &selectedPanelNoteId() const { return _selectedPanelNoteId; }
    // The text of the last save's failure, none after a successful one.
    const std::optional<QString> &lastSaveError() const { return _lastSaveError; }
    // The last save failed because the disk had no room (the notes are
    // kept here and written once it has).
    bool lastSaveNoRoom() const { return _lastSaveNoRoom; }
    // The notes created or changed since the last successful save, which
    // are still there, by id (a failed save names these, not the open one).
    QStringList unsavedNoteIds() const;
    // What the load did about unreadable files (its notes left out), none
    // when every file it read could be read.
    const std::optional<LumoraNotesStore::Recovery> &loadRecovery() const { return _loadRecovery; }

    // The program's FileSaves: a refused save of the notes file waits there
    // until a save succeeds, so the warning at exit names the notes.
    void setFileSaves(FileSaves *saves);

    // Completes when everything changed so far is written; fails with the write's error.
    QCoro::Task<void> flush();
    // Flushes, then closes for good (later changes are neither saved nor
    // announced) and drops the listeners; a failed flush is rethrown.
    QCoro::Task<void> shutdown();

Q_SIGNALS:
    void changed();

private:
    LumoraNotesController(LumoraNotesStore store, Clock &clock, QList<LumoraNote> notes);

    void noteChanged(const QString &id);
    void scheduleSave(Clock::Duration delay);
    QCoro::Task<void> autosaveFlush();
    qsizetype indexOf(const QString &id) const;
    AsyncWriteQueue::Action saveAction(QList<LumoraNote> snapshot, quint64 change, Completion done);
    static QCoro::Task<void> runSave(LumoraNotesController *self, LifetimeToken alive, LumoraNotesStore store,
                                     QList<LumoraNote> snapshot, quint64 change, Completion done);
    void saveFailed(const std::exception_ptr &error);
    void saveSucceeded(quint64 change);

    LumoraNotesStore _store;
    Clock &_clock;
    QList<LumoraNote> _notes;
    std::unique_ptr<ScheduledTimer> _autosave;
    Completion _pendingSave;
    AsyncWriteQueue _saves;
    bool _dirty = false;
    // Each note changed since the last successful save, with the number of
    // its last change: a save written with change n holds every change up
    // to n.
    std::map<QString, quint64> _unsaved;
    quint64 _lastChange = 0;
    bool _closed = false;
    std::optional<QString> _lastSaveError;
    bool _lastSaveNoRoom = false;
    FileSaves *_fileSaves = nullptr;
    std::weak_ptr<const void> _fileSavesAlive;
    std::optional<LumoraNotesStore::Recovery> _loadRecovery;
    qint64 _creationCounter = 0;
    std::optional<QString> _selectedPanelNoteId;
    LifetimeGuard _lifetime;
};
