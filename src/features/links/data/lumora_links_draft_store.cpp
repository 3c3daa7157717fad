/*
 * Stores one account's draft as a JSON file and its images in a media folder, both named by a hash
 * of the user id. A write goes from writeEncoded() through writeNow() to writeDraft(), which swaps
 * a finished temporary file into place and keeps the old draft as a backup until that has worked.
 * When it fails, the text stays in _refused; holdRefusedDraft() can then register the store for
 * retries, and a later store for the same file finds it through heldStore(). The coroutines here
 * contain no co_await, so they do their work before control returns to the caller.
 */
#include "features/links/data/lumora_links_draft_store.h"

#include "core/common/async_write_queue.h"
#include "core/common/checked_file_save.h"
#include "core/common/clock.h"
#include "core/common/file_saves.h"
#include "core/common/lumora_exception.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>


namespace {

const QString linksBackupSuffix = QStringLiteral(".backup");
const QString linksTemporarySuffix = QStringLiteral(".tmp");

// QFile::rename() does not overwrite an existing target but fails, so callers must clear the
// target name first.
void renameLinksFile(const QString &from, const QString &to)
{
    if (!QFile::rename(from, to))
        throw StateError(QStringLiteral("Could not rename %1 to %2").arg(QFileInfo(from).fileName(),
                                                                           QFileInfo(to).fileName()));
}

void removeLinksFile(const QString &path)
{
    // A file that was already gone counts as removed; only one that is still there afterwards is
    // an error.
    if (!QFile::remove(path) && QFileInfo::exists(path))
        throw StateError(QStringLiteral("Could not delete %1").arg(QFileInfo(path).fileName()));
}

QString ensureLinksFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw StateError(QStringLiteral("Could not create the folder %1").arg(path));
    return path;
}

} // namespace

LumoraLinksDraftStore::LumoraLinksDraftStore(QString userId, QString applicationSupportFolder, Clock &clock,
                                             FileSaves *saves)
    : _key(QString::fromLatin1(QCryptographicHash::hash(userId.toUtf8(), QCryptographicHash::Sha256).toHex())),
      _supportFolder(std::move(applicationSupportFolder)), _clock(clock), _saves(saves)
{
    if (!_saves)
        return;
    _savesAlive = _saves->alive();
    // At exit a refused draft gets one more try, page or not.
    _lastTryId = _saves->addLastTry([this] { retryRefused(); });
}

LumoraLinksDraftStore::~LumoraLinksDraftStore()
{
    // The registered last try captures this store's address, so it has to be taken back before the
    // store goes.
    if (FileSaves *saves = livingSaves())
        saves->removeLastTry(_lastTryId);
}

FileSaves *LumoraLinksDraftStore::livingSaves() const { return _savesAlive.expired() ? nullptr : _saves; }

std::shared_ptr<LumoraLinksDraftStore> LumoraLinksDraftStore::heldStore() const
{
    FileSaves *saves = livingSaves();
    if (!saves)
        return nullptr;
    // Only stores of links drafts are known under a draft's path.
    auto held = std::static_pointer_cast<LumoraLinksDraftStore>(saves->writer(draftFile()));
    // A store that finds itself gets null, so callers can treat a result as the store of another
    // page.
    return held.get() == this ? nullptr : held;
}

void LumoraLinksDraftStore::holdRefusedDraft(const std::shared_ptr<LumoraLinksDraftStore> &store)
{
    FileSaves *saves = store ? store->livingSaves() : nullptr;
    if (!saves || !store->_refused)
        return;
    const QString file = store->draftFile();
    saves->addWriter(file, store);
    // The timer belongs to the store, so a strong pointer in its callback would form a cycle that
    // keeps the store alive for as long as the timer exists.
    std::weak_ptr<LumoraLinksDraftStore> weak = store;
    store->_retry = saves->clock().periodic(AsyncWriteQueue::settingsRetryInterval, [weak] {
        if (const std::shared_ptr<LumoraLinksDraftStore> held = weak.lock())
            held->retryRefused();
    });
    // The name must be the one writeNow() reports as written, which is the plain file name without
    // its folder.
    saves->holdUntilWritten(QFileInfo(file).fileName(), store);
}

void LumoraLinksDraftStore::retryRefused()
{
    if (!_refused)
        return;
    try {
        // The argument refers to _refused itself, so writeNow() may reset that only after the text
        // has been written.
        writeNow(*_refused);
    } catch (const std::exception &) {
        // Told when it was first refused; it goes on waiting.
    }
}

QString LumoraLinksDraftStore::featureFolder() const
{
    return QDir(_supportFolder).filePath(QStringLiteral("lumora_links"));
}

// Asking for the path also creates the folder, so this can throw when the disk does not allow it.
QString LumoraLinksDraftStore::draftFile() const
{
    const QString folder = ensureLinksFolder(featureFolder());
    return QDir(folder).filePath(QStringLiteral("draft-%1-v1.json").arg(_key));
}

QString LumoraLinksDraftStore::mediaFolder() const
{
    return ensureLinksFolder(QDir(featureFolder()).filePath(QStringLiteral("media-") + _key));
}

QCoro::Task<LumoraLinksDraft> LumoraLinksDraftStore::read()
{
    // The draft of a page that went while the disk refused it is newer than
    // the file.
    if (const std::shared_ptr<LumoraLinksDraftStore> held = heldStore(); held && held->_refused) {
        const Json document = parseJson(held->_refused->toUtf8());
        if (document.is_object())
            co_return LumoraLinksDraft::fromJson(document);
    }
    const QString file = draftFile();
    const QString backup = file + linksBackupSuffix;
    _readFailed = false;
    // A write cut off between its two renames leaves only the backup, which is put back here
    // before the draft is looked for.
    if (!QFileInfo::exists(file) && QFileInfo::exists(backup))
        renameLinksFile(backup, file);
    // No file at all is a new account rather than a failure: the default draft is returned and
    // _readFailed stays false.
    if (!QFileInfo::exists(file))
        co_return LumoraLinksDraft();
    try {
        QFile input(file);
        if (!input.open(QIODevice::ReadOnly))
            throw StateError(QStringLiteral("Could not read the LumoraLinks draft: %1").arg(input.errorString()));
        const QByteArray bytes = input.readAll();
        if (input.error() != QFileDevice::NoError)
            throw StateError(QStringLiteral("Could not read the LumoraLinks draft: %1").arg(input.errorString()));
        const Json document = parseJson(bytes);
        if (!document.is_object())
            throw FormatException(QStringLiteral("Invalid LumoraLinks draft"));
        co_return LumoraLinksDraft::fromJson(document);
    } catch (...) {
        // Makes the next write move the file aside instead of replacing it, whether opening,
        // reading or parsing failed.
        _readFailed = true;
        throw;
    }
}

void LumoraLinksDraftStore::writeTemporary(const QString &path, const QByteArray &bytes) const
{
    // Synced before any rename, so a swap never puts an unwritten file in
    // place; a refused write (a full disk) leaves no partial file behind.
    writeFileSynced(path, bytes, QFileInfo(path).fileName());
}

void LumoraLinksDraftStore::removeStrayMediaParts(const QString &folder) const
{
    // An import killed before its rename left "<media id>.part"; one that
    // has settled is no import running now.
    static const QRegularExpression partName(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+-[0-9]+\\.(png|jpg|webp|gif)\\.part")));
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-60);
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        // Both conditions must hold: the name has the form importImage() gives its partial files,
        // and the last change is at least 60 seconds old. A part changed 10 seconds ago is left
        // alone.
        if (partName.match(entry.fileName()).hasMatch() && entry.lastModified() <= settled)
            QFile::remove(entry.absoluteFilePath());
    }
}

void LumoraLinksDraftStore::keepUnreadableDraftAside(const QString &file)
{
    // The unreadable draft (and a backup beside it) stays on the disk under a
    // name of its own instead of being swapped out and deleted by this write.
    const QString suffix = QStringLiteral(".unreadable-%1").arg(_clock.now().micros());
    const QString backup = file + linksBackupSuffix;
    try {
        // The backup goes first, so when its rename fails the draft itself has not been moved yet.
        if (QFileInfo::exists(backup))
            renameLinksFile(backup, backup + suffix);
        renameLinksFile(file, file + suffix);
    } catch (const LumoraException &) {
        throw StateError(QStringLiteral("Could not keep the unreadable LumoraLinks draft aside"));
    }
    _keptAside = file + suffix;
}

QCoro::Task<void> LumoraLinksDraftStore::writeEncoded(QString text)
{
    // This draft is newer than one still held for room: that one stops.
    if (const std::shared_ptr<LumoraLinksDraftStore> held = heldStore()) {
        // The timer and the text both go, so no later retry of the held store can put its older
        // draft over this one.
        held->_retry.reset();
        held->_refused.reset();
    }
    writeNow(text);
    co_return;
}

void LumoraLinksDraftStore::writeNow(const QString &text)
{
    const QString name = QStringLiteral("draft-%1-v1.json").arg(_key);
    try {
        writeDraft(text);
    } catch (...) {
        // Kept for retryRefused() and for a later page's read(). The error is thrown on, so the
        // caller still learns that the write failed.
        _refused = text;
        if (FileSaves *saves = livingSaves())
            saves->refused(name, fileSaveRefusalOf(std::current_exception()));
        throw;
    }
    _refused.reset();
    _retry.reset();
    if (FileSaves *saves = livingSaves())
        saves->written(name);
}

void LumoraLinksDraftStore::writeDraft(const QString &text)
{
    const QString file = draftFile();
    const QString backup = file + linksBackupSuffix;
    const QString temporary = file + linksTemporarySuffix;
    // The new text is complete on the disk before any existing file is touched, so a full disk
    // leaves the stored draft as it was.
    writeTemporary(temporary, text.toUtf8());
    if (_readFailed && QFileInfo::exists(file))
        keepUnreadableDraftAside(file);
    // Cleared only after the unreadable file has been moved; when that throws, the flag stays and
    // the next write tries again.
    _readFailed = false;
    // A backup without a draft is the only stored copy. It becomes the draft again first, or the
    // next step would delete it.
    if (QFileInfo::exists(backup) && !QFileInfo::exists(file))
        renameLinksFile(backup, file);
    if (QFileInfo::exists(backup))
        removeLinksFile(backup);
    // From here until the next rename only the backup holds the old draft, which is the state
    // read() knows how to repair.
    if (QFileInfo::exists(file))
        renameLinksFile(file, backup);
    try {
        renameLinksFile(temporary, file);
        if (QFileInfo::exists(backup))
            removeLinksFile(backup);
    } catch (...) {
        // Puts the old draft back only when no new one is in place. The plain rename reports
        // failure without throwing, so the first error is the one passed on.
        if (QFileInfo::exists(backup) && !QFileInfo::exists(file))
            QFile::rename(backup, file);
        throw;
    }
}

// The whole name must match, so an id cannot contain a path separator: 1700-2048.png passes,
// ../a.png does not. A new image format has to be added here, in detectImage() and in the pattern
// for partial files.
bool LumoraLinksDraftStore::isMediaId(const QString &mediaId)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+-[0-9]+\\.(png|jpg|webp|gif)")));
    return pattern.match(mediaId).hasMatch();
}

std::optional<QString> LumoraLinksDraftStore::detectImage(const QByteArray &bytes)
{
    static const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    if (bytes.size() >= 8 && bytes.startsWith(png))
        return QStringLiteral("png");
    if (bytes.size() >= 3 && bytes.startsWith(QByteArray("\xff\xd8\xff", 3)))
        return QStringLiteral("jpg");
    // RIFF is a container used by other formats too, so the four bytes at offset 8 must also name
    // WEBP.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("webp");
    if (bytes.size() >= 6 && (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")))
        return QStringLiteral("gif");
    return std::nullopt;
}

QCoro::Task<QString> LumoraLinksDraftStore::importImage(QString pickedFile)
{
    QFile input(pickedFile);
    if (!input.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("Could not read the picked image: %1").arg(input.errorString()));
    // One byte past the limit is enough to refuse a larger file without
    // reading all of it.
    const QByteArray bytes = input.read(maxImageBytes + 1);
    if (input.error() != QFileDevice::NoError)
        throw StateError(QStringLiteral("Could not read the picked image: %1").arg(input.errorString()));
    // A file of exactly maxImageBytes passes; the extra byte asked for above shows up only when
    // the file is larger.
    if (bytes.isEmpty() || bytes.size() > maxImageBytes)
        throw FormatException(QStringLiteral("Image must be less than 8 MB"));
    const std::optional<QString> extension = detectImage(bytes);
    if (!extension)
        throw FormatException(QStringLiteral("Unsupported image format"));

    const QDir folder(mediaFolder());
    removeStrayMediaParts(folder.path());
    // A second import within the same microsecond of a file of the same
    // size takes the next free microsecond instead of replacing the first.
    qint64 micros = _clock.now().micros();
    QString path;
    // With 2048 bytes of PNG at microsecond 500 the name is 500-2048.png; if that is taken, the
    // next try is 501-2048.png.
    do {
        path = folder.filePath(QStringLiteral("%1-%2.%3").arg(micros++).arg(bytes.size()).arg(*extension));
    } while (QFileInfo::exists(path));
    // The image gets its final name only once it is fully written, so a media id never leads to a
    // half-written file; isMediaId() rejects the .part name.
    const QString partial = path + QStringLiteral(".part");
    writeTemporary(partial, bytes);
    try {
        renameLinksFile(partial, path);
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    co_return path;
}

std::optional<QString> LumoraLinksDraftStore::mediaFileNow(const QString &mediaId) const
{
    if (!isMediaId(mediaId))
        return std::nullopt;
    const QString path = QDir(mediaFolder()).filePath(mediaId);
    // A well-formed id whose file is missing, or whose name belongs to a folder, gives no path
    // rather than an error.
    return QFileInfo(path).isFile() ? std::optional<QString>(path) : std::nullopt;
}

QCoro::Task<std::optional<QString>> LumoraLinksDraftStore::mediaFile(QString mediaId) const
{
    co_return mediaFileNow(mediaId);
}
