/*
 * Keeps an account's notes in memory and writes the whole list to disk shortly after an edit. An
 * edit ends in noteChanged(), which marks the list dirty, numbers the change, tells the listeners
 * and restarts the one timer; when it fires, flush() queues a snapshot carrying the latest number.
 * runSave() writes it and reports back: success strikes off the notes the snapshot covers, failure
 * marks the list dirty again and sets a retry. A lifetime token lets a save finish after the
 * controller is gone.
 */
#include "features/notes/application/lumora_notes_controller.h"

#include "core/common/checked_file_save.h"
#include "core/common/clock.h"
#include "core/common/file_saves.h"
#include "core/common/lumora_exception.h"

#include <QFileInfo>

#include <algorithm>

QCoro::Task<std::unique_ptr<LumoraNotesController>> LumoraNotesController::load(LumoraNotesStore store, Clock &clock)
{
    // The account starts with what can be read rather than not at all; an
    // unreadable file is kept for the streamer to recover by hand.
    LumoraNotesStore::Recovery recovery = co_await store.recover(clock.now());
    QList<LumoraNote> notes = std::move(recovery.notes);
    recovery.notes.clear();
    // The store goes on only after recover(), which may have set its refusal to write over a stuck
    // file; the copies made for saving carry that refusal too.
    auto controller =
        std::unique_ptr<LumoraNotesController>(new LumoraNotesController(std::move(store), clock, std::move(notes)));
    if (recovery.recovered())
        controller->_loadRecovery = std::move(recovery);
    co_return controller;
}

LumoraNotesController::LumoraNotesController(LumoraNotesStore store, Clock &clock, QList<LumoraNote> notes)
    : _store(std::move(store)), _clock(clock), _notes(std::move(notes))
{
    // Nothing is queued yet, so a flush() before the first change must find a completed save to
    // wait on.
    _pendingSave.complete();
}

// Turns the tokens held by unfinished saves false, so runSave() no longer touches this object.
LumoraNotesController::~LumoraNotesController() { _lifetime.dispose(); }

void LumoraNotesController::setFileSaves(FileSaves *saves)
{
    _fileSaves = saves;
    // The pointer is not owned; the weak pointer tells whether its target still exists, and both
    // are checked before each use.
    _fileSavesAlive = saves ? saves->alive() : std::weak_ptr<const void>();
}

QList<LumoraNote> LumoraNotesController::notes() const
{
    QList<LumoraNote> sorted = _notes;
    // Sorts a copy, so _notes and the saved file keep creation order; notes with equal times stay
    // in that order too.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const LumoraNote &a, const LumoraNote &b) { return a.updatedAt() > b.updatedAt(); });
    return sorted;
}

qsizetype LumoraNotesController::indexOf(const QString &id) const
{
    for (qsizetype i = 0; i < _notes.size(); ++i) {
        if (_notes.at(i).id() == id)
            return i;
    }
    return -1;
}

std::optional<LumoraNote> LumoraNotesController::byId(const QString &id) const
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return std::nullopt;
    return _notes.at(index);
}

LumoraNote LumoraNotesController::create(const QString &title, const QString &body)
{
    const UtcTime now = _clock.now();
    // The counter keeps ids apart when two notes fall in the same microsecond: 1000-0, then
    // 1000-1.
    const QString id = QString::number(now.micros()) + QLatin1Char('-') + QString::number(_creationCounter++);
    LumoraNote note(id, title, body, now, now);
    _notes.append(note);
    noteChanged(id);
    return note;
}

std::optional<LumoraNote> LumoraNotesController::createIfNotEmpty(const QString &body, const QString &title)
{
    if (title.trimmed().isEmpty() && body.trimmed().isEmpty())
        return std::nullopt;
    return create(title, body);
}

void LumoraNotesController::update(const QString &id, std::optional<QString> title, std::optional<QString> body)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    const LumoraNote &current = _notes.at(index);
    // An absent value means "keep". When nothing differs, the time stays as it was, so the note
    // does not move up the list and no save starts.
    const bool titleSame = !title || *title == current.title();
    const bool bodySame = !body || *body == current.body();
    if (titleSame && bodySame)
        return;
    _notes[index] = current.copyWith(std::move(body), std::move(title), _clock.now());
    noteChanged(id);
}

void LumoraNotesController::append(const QString &noteId, const QString &text)
{
    const std::optional<LumoraNote> note = byId(noteId);
    if (!note || text.trimmed().isEmpty())
        return;
    const QString &body = note->body();
    QString separator;
    if (body.isEmpty())
        separator = QString();
    else if (body.endsWith(QLatin1Char('\n')))
        separator = QStringLiteral("\n");
    else
        separator = QStringLiteral("\n\n");
    // "Milk" and "Milk\n" both become "Milk\n\nEggs", with one blank line between.
    update(noteId, std::nullopt, body + separator + text);
}

void LumoraNotesController::remove(const QString &id)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    _notes.removeAt(index);
    if (_selectedPanelNoteId == id)
        _selectedPanelNoteId.reset();
    // Gone: a refused save no longer names it.
    _unsaved.erase(id);
    // The empty id still marks the list dirty, so the removal is saved, but records no note as
    // unsaved.
    noteChanged({});
}

void LumoraNotesController::selectPanelNote(const std::optional<QString> &id)
{
    // An id that is not in the list counts as no selection. The selection is not part of the file,
    // so nothing is marked dirty.
    const std::optional<QString> selected = id && indexOf(*id) >= 0 ? id : std::nullopt;
    if (selected == _selectedPanelNoteId)
        return;
    _selectedPanelNoteId = selected;
    if (!_closed)
        emit changed();
}

QStringList LumoraNotesController::unsavedNoteIds() const
{
    QStringList ids;
    for (const auto &[id, change] : _unsaved)
        ids << id;
    return ids;
}

void LumoraNotesController::noteChanged(const QString &id)
{
    if (_closed)
        return;
    _dirty = true;
    ++_lastChange;
    if (!id.isEmpty())
        _unsaved[id] = _lastChange;
    // The change is already marked and numbered here, so a listener that calls flush() at once
    // writes it.
    emit changed();
    scheduleSave(autosaveDelay);
}

void LumoraNotesController::scheduleSave(Clock::Duration delay)
{
    // Replacing the timer drops the one still waiting, so steady typing keeps pushing the save
    // back.
    _autosave = _clock.singleShot(delay, [this] {
        _autosave.reset();
        // Runs on by itself; the task object is not kept.
        autosaveFlush();
    });
}

QCoro::Task<void> LumoraNotesController::autosaveFlush()
{
    try {
        co_await flush();
    } catch (...) {
        // Already recorded in lastSaveError and announced; nobody waits on an autosave.
    }
}

QCoro::Task<void> LumoraNotesController::flush()
{
    _autosave.reset();
    // With nothing new to write, the caller still waits for the latest queued save and gets its
    // error.
    if (!_dirty)
        return _pendingSave.wait();
    // Cleared before the save is queued: a change or failure from here on sets it again, and
    // clearing it later would lose that.
    _dirty = false;
    Completion done;
    _pendingSave = done;
    _saves.add(saveAction(_notes, _lastChange, done));
    return done.wait();
}

AsyncWriteQueue::Action LumoraNotesController::saveAction(QList<LumoraNote> snapshot, quint64 change, Completion done)
{
    return [this, alive = _lifetime.token(), store = _store, snapshot = std::move(snapshot), change, done]() {
        return runSave(this, alive, store, snapshot, change, done);
    };
}

// Static, with its arguments held by value, so the write can go on without the controller; self
// may be used only while alive is true.
QCoro::Task<void> LumoraNotesController::runSave(LumoraNotesController *self, LifetimeToken alive,
                                                 LumoraNotesStore store, QList<LumoraNote> snapshot, quint64 change,
                                                 Completion done)
{
    std::exception_ptr failure;
    try {
        co_await store.write(std::move(snapshot));
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive) {
        if (failure)
            self->saveFailed(failure);
        else
            self->saveSucceeded(change);
    }
    // Settled last, so whoever waits on flush() finds the error state and any retry timer already
    // set.
    if (failure)
        done.fail(failure);
    else
        done.complete();
}

void LumoraNotesController::saveSucceeded(quint64 change)
{
    // A save with change 4 strikes off a note last changed at 3 but keeps one changed again at 5,
    // which its snapshot lacks.
    std::erase_if(_unsaved, [change](const auto &entry) { return entry.second <= change; });
    // An ordinary save ends here; only one that follows a failure is announced.
    if (!_lastSaveError)
        return;
    if (_fileSaves && !_fileSavesAlive.expired())
        _fileSaves->written(QFileInfo(_store.filePath()).fileName());
    // The message of the failure goes away once the notes are on disk.
    _lastSaveError.reset();
    _lastSaveNoRoom = false;
    if (!_closed)
        emit changed();
}

void LumoraNotesController::saveFailed(const std::exception_ptr &error)
{
    _dirty = true;
    const QString text = exceptionText(error);
    bool noRoom = false;
    try {
        std::rethrow_exception(error);
    } catch (const FileSaveError &refused) {
        noRoom = refused.noSpace();
    } catch (...) {
    }
    // A disk that stays full fails the same way at each retry; listeners hear of it once, until
    // the text or the cause changes.
    const bool news = _lastSaveError != text || _lastSaveNoRoom != noRoom;
    _lastSaveError = text;
    _lastSaveNoRoom = noRoom;
    if (_fileSaves && !_fileSavesAlive.expired())
        _fileSaves->refused(QFileInfo(_store.filePath()).fileName(), fileSaveRefusalOf(error));
    if (_closed)
        return;
    // Tried again by itself, not only when the streamer types or closes
    // the dialog; a change meanwhile saves sooner.
    if (!_autosave)
        scheduleSave(saveRetryDelay);
    if (news)
        emit changed();
}

QCoro::Task<void> LumoraNotesController::shutdown()
{
    _autosave.reset();
    const LifetimeToken alive = _lifetime.token();
    std::exception_ptr failure;
    try {
        co_await flush();
    } catch (...) {
        failure = std::current_exception();
    }
    // The controller may have been destroyed during the wait, so its members are touched only if
    // the token still holds.
    if (alive) {
        _closed = true;
        // A failed flush has just set a retry, which must not fire after closing.
        _autosave.reset();
        disconnect(this, nullptr, nullptr, nullptr);
    }
    if (failure)
        std::rethrow_exception(failure);
}

#include "moc_lumora_notes_controller.cpp"
