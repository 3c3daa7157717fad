#pragma once

#include "features/links/domain/lumora_links_draft.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class Clock;
class FileSaves;
class ScheduledTimer;

// One account's links page draft and its imported images, in the folder
// "lumora_links" of the application support folder. Files are named by the
// SHA-256 of the user id, so no account's id ever names a path:
// "draft-<key>-v1.json" (with ".tmp" and ".backup" siblings while it is
// replaced) and the media folder "media-<key>".
//
// The draft file is never left half written: the new text is written and
// synced to ".tmp" first, the old file waits as ".backup" during the swap,
// and a ".backup" without a draft file is the draft (renamed back by the next
// read or write).
class LumoraLinksDraftStore {
public:
    static constexpr qint64 maxImageBytes = 8 * 1024 * 1024;

    // Given the program's FileSaves, a draft the disk refused is named as
    // waiting there (and in the warning at exit) until it is written, gets a
    // last try at exit, and can outlive its page (holdRefusedDraft).
    LumoraLinksDraftStore(QString userId, QString applicationSupportFolder, Clock &clock, FileSaves *saves = nullptr);
    virtual ~LumoraLinksDraftStore();
    LumoraLinksDraftStore(const LumoraLinksDraftStore &) = delete;
    LumoraLinksDraftStore &operator=(const LumoraLinksDraftStore &) = delete;

    const QString &key() const { return _key; }
    QString featureFolder() const;
    // Resolves the draft file (creating the feature folder).
    QString draftFile() const;
    // Resolves the media folder (creating it).
    QString mediaFolder() const;

    // The stored draft, or a new one when there is none. Throws the JSON
    // decoder's FormatException, FormatException "Invalid LumoraLinks draft"
    // for a document that is not an object, the draft's TypeError, or
    // StateError when the file cannot be read; the file stays as it is.
    virtual QCoro::Task<LumoraLinksDraft> read();
    // Replaces the draft with `text`. When the last read failed on a draft
    // file, that file is first kept aside (see unreadableDraftKeptAt) so the
    // write never destroys it; a draft that cannot be kept aside is not
    // overwritten and the write fails.
    virtual QCoro::Task<void> writeEncoded(QString text);
    // Where the unreadable draft was kept aside by the last write, if it was.
    const std::optional<QString> &unreadableDraftKeptAt() const { return _keptAside; }
    // The page of `store` goes while its last draft is refused: the program's
    // FileSaves hold the store, which writes the draft again on the clock and
    // at exit until it fits, unless a later store of the same draft writes
    // first. A read by such a later store meanwhile gives the held draft.
    // Nothing to hold (or no FileSaves) does nothing.
    static void holdRefusedDraft(const std::shared_ptr<LumoraLinksDraftStore> &store);

    // Copies the picked image into the media folder under a new media id and
    // gives the new file's path. Throws FormatException "Image must be less
    // than 8 MB" (empty or above 8 MiB) or "Unsupported image format" (the
    // bytes are not PNG, JPEG, WebP or GIF; the name plays no part), or
    // FileSaveError when the copy cannot be written (noSpace() on a full
    // disk); a failed copy leaves no partial file. The bytes go to
    // "<media id>.part" first; such a file that a killed import left is
    // removed by a later import once it is a minute old.
    virtual QCoro::Task<QString> importImage(QString pickedFile);
    // The file of a media id, or none for an id that is not one or whose
    // file is gone.
    QCoro::Task<std::optional<QString>> mediaFile(QString mediaId) const;
    // The same, without waiting (for thumbnails).
    std::optional<QString> mediaFileNow(const QString &mediaId) const;

    static bool isMediaId(const QString &mediaId);
    // "png", "jpg", "webp" or "gif" from the leading bytes, or none.
    static std::optional<QString> detectImage(const QByteArray &bytes);

private:
    // Writes the draft at once; a refusal is kept (here and in the FileSaves).
    void writeNow(const QString &text);
    // The steps that replace the draft file.
    void writeDraft(const QString &text);
    // Writes the refused draft again, when there is one.
    void retryRefused();
    // The held store of this account's draft, when one still waits for room.
    std::shared_ptr<LumoraLinksDraftStore> heldStore() const;
    FileSaves *livingSaves() const;
    void keepUnreadableDraftAside(const QString &file);
    void writeTemporary(const QString &path, const QByteArray &bytes) const;
    void removeStrayMediaParts(const QString &folder) const;

    QString _key;
    QString _supportFolder;
    Clock &_clock;
    // The last read failed on an existing draft file.
    bool _readFailed = false;
    std::optional<QString> _keptAside;
    FileSaves *_saves = nullptr;
    // Expires with `_saves`.
    std::weak_ptr<const void> _savesAlive;
    int _lastTryId = 0;
    // The text of the last write, while the disk refuses it.
    std::optional<QString> _refused;
    // While held: the retry on the clock.
    std::unique_ptr<ScheduledTimer> _retry;
};
