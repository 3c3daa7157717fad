/*
 * Keeps the draft being edited in memory and turns edits into delayed writes through the draft
 * store. start() subscribes to the platform links and loads; until the load ends, saves and
 * platform syncs return early. Edits go through change(), which raises the revision and arms a
 * timer; save() then takes a snapshot of the text, and enqueueSave() writes it once the write
 * before it has finished. load(), enqueueSave() and importImage() can outlive the object, so they
 * take a lifetime token first and touch members after a wait only while it is alive.
 */
#include "features/links/application/lumora_links_editor_state.h"

#include "core/common/checked_file_save.h"
#include "core/common/clock.h"
#include "features/links/application/lumora_links_platform_source.h"
#include "features/links/data/lumora_links_draft_store.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

LumoraLinksEditorState::LumoraLinksEditorState(StoreFactory makeStore, Clock &clock,
                                               LumoraLinksPlatformSource *platforms, LumoraLinksSettings settings,
                                               LumoraLinksEditorHooks hooks, QObject *parent)
    : QObject(parent), _makeStore(std::move(makeStore)), _clock(clock), _platforms(platforms), _settings(std::move(settings)), _hooks(std::move(hooks))
{
    // The chain starts out finished, so the first write has nothing to wait for; left open, it
    // would block that write and those behind it.
    _saveChain.complete();
}

LumoraLinksEditorState::~LumoraLinksEditorState() { dispose(); }

LumoraLinksDraftStore &LumoraLinksEditorState::store()
{
    if (!_store)
        _store = _makeStore();
    return *_store;
}

QString LumoraLinksEditorState::translate(const QString &key) const
{
    return _hooks.translate ? _hooks.translate(key) : key;
}

void LumoraLinksEditorState::showError(const char *key) const
{
    if (_hooks.showError)
        _hooks.showError(translate(QString::fromLatin1(key)));
}

void LumoraLinksEditorState::start()
{
    if (_started || isDisposed())
        return;
    _started = true;
    // Subscribing before the load loses nothing: a notification that comes while loading is
    // dropped by syncConnectedPlatforms(), and load() runs the sync itself at the end.
    if (_platforms)
        _platformConnection = _platforms->observeChanges(this, [this] { syncConnectedPlatforms(); });
    // A QCoro task starts at once and runs on after its handle is dropped, so nothing has to keep
    // this one.
    QCoro::Task<void> loading = load();
}

QCoro::Task<void> LumoraLinksEditorState::load()
{
    const LifetimeToken alive = _lifetime.token();
    store();
    const std::shared_ptr<LumoraLinksDraftStore> draftStore = _store;
    bool failed = false;
    LumoraLinksDraft loaded;
    try {
        loaded = co_await draftStore->read();
    } catch (...) {
        failed = true;
    }
    if (!alive)
        co_return;
    _loading = false;
    if (failed) {
        // The editor shows the default draft; nothing is written before the
        // first edit, and that write keeps the unreadable file aside.
        _awaitingFirstEdit = true;
        emit changed();
        showError("lumora_links.errors.load");
        syncConnectedPlatforms();
        co_return;
    }
    const QString aboutMe = translate(QStringLiteral("lumora_links.aboutMe"));
    // Only a title that still equals the built-in one is translated; one the streamer typed stays.
    // The draft is then assigned without change(), so this translation marks nothing dirty and
    // schedules no write.
    for (LumoraLinksBlock &block : loaded.blocks)
        if (block.id == QLatin1String("about-me") && block.title == LumoraLinksBlock::aboutMe().title)
            block.title = aboutMe;
    _draft = std::move(loaded);
    emit changed();
    syncConnectedPlatforms();
}

void LumoraLinksEditorState::dispose()
{
    if (isDisposed())
        return;
    if (_platformConnection)
        disconnect(_platformConnection);
    _saveTimer.reset();
    // While loading, the draft in memory is not yet the stored one and must not replace it, so
    // nothing is written then.
    const bool pending = _dirty && !_loading;
    const QString text = pending ? _draft.toEncodedJson() : QString();
    const int revision = _revision;
    // Dead first, so the final write changes no state and shows nothing.
    _lifetime.dispose();
    if (pending) {
        // enqueueSave() runs up to its first wait before it returns, so it reads the members while
        // they still exist, even when called from the destructor; after that it works on its own
        // copies.
        QCoro::Task<void> finalWrite = enqueueSave(text, revision);
    }
}

QCoro::Task<void> LumoraLinksEditorState::flush()
{
    if (!isDisposed())
        save();
    // A copy of the chain's current end: writes queued up to here are waited for, later ones are
    // not. After dispose() this still covers the final write.
    const Completion tail = _saveChain;
    co_await tail.wait();
}

bool LumoraLinksEditorState::hasPendingSave() const { return _saveTimer && _saveTimer->isActive(); }

void LumoraLinksEditorState::setSection(LumoraLinksSection section)
{
    if (section == _section || isDisposed())
        return;
    _section = section;
    emit changed();
}

void LumoraLinksEditorState::setExpandedBlockId(std::optional<QString> blockId)
{
    if (blockId == _expandedBlockId || isDisposed())
        return;
    _expandedBlockId = std::move(blockId);
    emit changed();
}

void LumoraLinksEditorState::toggleBlock(const QString &blockId)
{
    setExpandedBlockId(_expandedBlockId == blockId ? std::nullopt : std::optional<QString>(blockId));
}

// The flags are set before changed() goes out, so a listener already sees a dirty draft with the
// new revision. A mutation counts as an edit even when it alters nothing, which is why moveBlock()
// and removeBlock() return early in such cases.
void LumoraLinksEditorState::change(const std::function<void(LumoraLinksDraft &)> &mutation)
{
    if (isDisposed())
        return;
    mutation(_draft);
    _awaitingFirstEdit = false;
    _dirty = true;
    ++_revision;
    emit changed();
    scheduleSave();
}

void LumoraLinksEditorState::customize(const std::function<void(LumoraLinksDraft &)> &mutation)
{
    change([&](LumoraLinksDraft &draft) {
        mutation(draft);
        // Set after the mutation, so it wins over a theme id written there, and within the same
        // change, so there is one signal.
        draft.themeId = QStringLiteral("custom");
    });
}

void LumoraLinksEditorState::applyPreset(const LumoraLinksThemePreset &preset)
{
    change([&](LumoraLinksDraft &draft) { draft.applyPreset(preset); });
}

void LumoraLinksEditorState::scheduleSave(std::chrono::milliseconds delay)
{
    // Replacing the timer drops the one before it, so the delay runs from the last change: edits
    // at 0 and 500 ms lead to one save at 1400 ms.
    _saveTimer = _clock.singleShot(delay, [this] {
        if (!isDisposed())
            save();
    });
}

void LumoraLinksEditorState::save()
{
    _saveTimer.reset();
    if (isDisposed() || _loading || !_dirty)
        return;
    const QString text = _draft.toEncodedJson();
    const int revision = _revision;
    // _dirty stays set here; enqueueSave() clears it only after a write of the newest revision has
    // succeeded.
    _saving = true;
    emit changed();
    QCoro::Task<void> write = enqueueSave(text, revision);
}

QCoro::Task<void> LumoraLinksEditorState::enqueueSave(QString text, int revision)
{
    const LifetimeToken alive = _lifetime.token();
    store();
    const std::shared_ptr<LumoraLinksDraftStore> draftStore = _store;
    // The new end of the chain is put in place before the first wait, so writes run in the order
    // of the calls: with A running, B waits for A and C waits for B.
    const Completion previous = _saveChain;
    const Completion finished;
    _saveChain = finished;
    co_await previous.wait(); // never fails: every step completes its own
    const std::optional<QString> keptBefore = draftStore->unreadableDraftKeptAt();
    bool succeeded = false;
    try {
        co_await draftStore->writeEncoded(std::move(text));
        succeeded = true;
    } catch (...) {
    }
    // The page went while the disk refused its draft: the program holds it
    // until there is room.
    if (!alive && !succeeded)
        LumoraLinksDraftStore::holdRefusedDraft(draftStore);
    if (alive) {
        _saving = false;
        // An edit made during the write keeps the draft dirty: a write begun at revision 3 that
        // ends at revision 4 has stored only the older text.
        if (succeeded && _revision == revision)
            _dirty = false;
        if (succeeded)
            _saveFailureTold = false;
        emit changed();
        if (!succeeded) {
            // Told once; tried again on the clock while nothing newer is
            // waiting (a change meanwhile saves sooner).
            if (!std::exchange(_saveFailureTold, true))
                showError("lumora_links.errors.save");
            // A timer already set belongs to a newer edit and must not be put off to the longer
            // retry delay. Disposal is checked again because a changed() listener or the error
            // hook may just have caused it.
            if (_dirty && !_saveTimer && !isDisposed())
                scheduleSave(saveRetryDelay);
        } else if (draftStore->unreadableDraftKeptAt() != keptBefore && _hooks.showNotice) {
            const QString name = QFileInfo(draftStore->unreadableDraftKeptAt().value_or(QString())).fileName();
            _hooks.showNotice(translate(QStringLiteral("lumora_links.unreadableKeptAside"))
                                  .replace(QStringLiteral("{file}"), name));
        }
    }
    // Reached after success, failure and disposal alike; without it the next write and flush()
    // would never go on.
    finished.complete();
}

QString LumoraLinksEditorState::newBlockId()
{
    // The counter keeps ids apart when the clock gives the same value twice: two blocks made at
    // microsecond 1000 could be 1000-0 and 1000-1.
    return QStringLiteral("%1-%2").arg(_clock.now().micros()).arg(_blockSeed++);
}

void LumoraLinksEditorState::addBlock(LumoraLinksBlockType type)
{
    // Indexed by the numeric value of the block type, so the order must follow that enum and a new
    // type needs its key here.
    static const char *const titleKeys[] = {"lumora_links.newLink", "lumora_links.newText", "lumora_links.newDivider",
                                           "lumora_links.newImage"};
    LumoraLinksBlock block;
    block.id = newBlockId();
    block.type = type;
    block.title = translate(QString::fromLatin1(titleKeys[static_cast<int>(type)]));
    change([&](LumoraLinksDraft &draft) {
        draft.blocks.append(block);
        _expandedBlockId = block.id;
    });
}

void LumoraLinksEditorState::duplicateBlock(const QString &blockId)
{
    const auto source = std::find_if(_draft.blocks.cbegin(), _draft.blocks.cend(),
                                     [&](const LumoraLinksBlock &block) { return block.id == blockId; });
    if (source == _draft.blocks.cend() || source->isConnectedPlatform())
        return;
    LumoraLinksBlock copy = LumoraLinksBlock::fromJson(source->toJson());
    copy.id = newBlockId();
    copy.title = QStringLiteral("%1 (%2)").arg(source->title, translate(QStringLiteral("lumora_links.copySuffix")));
    copy.platformId.clear();
    // Worked out before the insert, which invalidates the iterator. A source at index 2 puts its
    // copy at index 3.
    const qsizetype at = source - _draft.blocks.cbegin() + 1;
    change([&](LumoraLinksDraft &draft) {
        draft.blocks.insert(at, copy);
        _expandedBlockId = copy.id;
    });
}

void LumoraLinksEditorState::removeBlock(const QString &blockId)
{
    const bool connected = std::any_of(_draft.blocks.cbegin(), _draft.blocks.cend(), [&](const LumoraLinksBlock &block) {
        return block.id == blockId && block.isConnectedPlatform();
    });
    const bool present = std::any_of(_draft.blocks.cbegin(), _draft.blocks.cend(),
                                     [&](const LumoraLinksBlock &block) { return block.id == blockId; });
    if (connected || !present)
        return;
    change([&](LumoraLinksDraft &draft) {
        draft.blocks.removeIf([&](const LumoraLinksBlock &block) { return block.id == blockId; });
        if (_expandedBlockId == blockId)
            _expandedBlockId.reset();
    });
}

void LumoraLinksEditorState::moveBlock(int oldIndex, int newIndex)
{
    const int count = static_cast<int>(_draft.blocks.size());
    if (oldIndex < 0 || oldIndex >= count || newIndex < 0 || newIndex > count)
        return;
    // The drop position still counts the block in its old place. Moving A in A, B, C from 0 to 3
    // becomes a move to 2 and gives B, C, A; from 0 to 1 becomes 0 and changes nothing.
    if (oldIndex < newIndex)
        --newIndex;
    if (oldIndex == newIndex)
        return;
    change([&](LumoraLinksDraft &draft) { draft.blocks.move(oldIndex, newIndex); });
}

QCoro::Task<void> LumoraLinksEditorState::importImage(QString pickedFile,
                                                      std::function<void(LumoraLinksDraft &, const QString &)> apply)
{
    const LifetimeToken alive = _lifetime.token();
    store();
    const std::shared_ptr<LumoraLinksDraftStore> draftStore = _store;
    std::optional<QString> mediaId;
    bool noSpace = false;
    try {
        const QString file = co_await draftStore->importImage(std::move(pickedFile));
        // The draft refers to the image by file name only; the store adds the account's media
        // folder again when it looks the file up.
        mediaId = QFileInfo(file).fileName();
    } catch (const FileSaveError &error) {
        noSpace = error.noSpace();
    } catch (...) {
    }
    if (!alive)
        co_return; // the imported file stays in the media folder
    if (noSpace) {
        // Not the image's fault: the streamer learns what to free.
        showError("lumora_links.errors.imageDiskFull");
        co_return;
    }
    if (!mediaId) {
        reportImageFailure();
        co_return;
    }
    change([&](LumoraLinksDraft &draft) { apply(draft, *mediaId); });
}

void LumoraLinksEditorState::reportImageFailure()
{
    if (!isDisposed())
        showError("lumora_links.errors.image");
}

QList<LumoraLinksLinkedPlatform> LumoraLinksEditorState::linkedPlatforms() const
{
    return _platforms ? lumoraLinksLinkedPlatforms(_platforms->platformLinks(), _settings)
                      : QList<LumoraLinksLinkedPlatform>();
}

bool LumoraLinksEditorState::isLinked(const QString &platformId) const
{
    const QList<LumoraLinksLinkedPlatform> linked = linkedPlatforms();
    return std::any_of(linked.cbegin(), linked.cend(),
                       [&](const LumoraLinksLinkedPlatform &platform) { return platform.id == platformId; });
}

std::optional<QString> LumoraLinksEditorState::matchingPlatform(const LumoraLinksBlock &block) const
{
    return lumoraLinksMatchingPlatform(block, linkedPlatforms());
}

void LumoraLinksEditorState::syncConnectedPlatforms()
{
    if (isDisposed() || _loading)
        return;
    const QList<LumoraLinksLinkedPlatform> linked = linkedPlatforms();
    // A notification that alters nothing ends here, so it raises no revision and causes no write.
    if (!lumoraLinksPlatformsOutOfStep(_draft, linked))
        return;
    if (_awaitingFirstEdit) {
        // Goes around change(), which would end the wait for the first edit and schedule a write.
        lumoraLinksSyncPlatforms(_draft, linked);
        emit changed();
        return;
    }
    change([&](LumoraLinksDraft &draft) { lumoraLinksSyncPlatforms(draft, linked); });
}

#include "moc_lumora_links_editor_state.cpp"
