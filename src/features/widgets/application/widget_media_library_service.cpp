/*
 * Imports image and sound files into a folder, keeps one row per asset in the repository, and
 * looks both up again. An import goes from cheap checks on path, size and extension to a single
 * pass that copies, counts and hashes the bytes; then come the signature check, the duplicate
 * lookup, the commit of the file and finally the row. The static helpers hold the rules for
 * limits, extensions and signatures and touch no state. Lookups that answer a path check the row
 * first and the disk second, so a row whose file is gone yields nothing.
 */
#include "features/widgets/application/widget_media_library_service.h"

#include "core/common/checked_file_save.h"
#include "core/common/clock.h"
#include "core/common/lumora_exception.h"
#include "features/widgets/data/sqlite_widget_media_asset_repository.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

// The database file is outside input: a stored name must not lead out of the folder.
bool isPlainMediaFileName(const QString &name)
{
    // Both slashes are refused on every platform, so the answer does not depend on where the
    // database was written. Only the whole names "." and ".." are refused: "a..png" passes.
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

} // namespace

WidgetMediaLibraryService::WidgetMediaLibraryService(SqliteWidgetMediaAssetRepository &repository,
                                                     IdGenerator &idGenerator, QString folder, Clock &clock)
    : _repository(repository), _idGenerator(idGenerator), _folder(std::move(folder)), _clock(clock)
{
}

QCoro::Task<std::optional<WidgetMediaAsset>> WidgetMediaLibraryService::findById(QString assetId)
{
    return _repository.findById(std::move(assetId));
}

QCoro::Task<QList<WidgetMediaAsset>> WidgetMediaLibraryService::all() { return _repository.all(); }

QCoro::Task<QList<WidgetMediaAsset>> WidgetMediaLibraryService::byKind(WidgetMediaKind kind)
{
    return _repository.byKind(kind);
}

qint64 WidgetMediaLibraryService::sizeLimit(WidgetMediaKind kind)
{
    // In bytes this is 20,971,520 for images and 52,428,800 for the other kind; a file of exactly
    // that size is still accepted.
    return (kind == WidgetMediaKind::image ? 20 : 50) * megabyte;
}

QString WidgetMediaLibraryService::extensionOf(const QString &path)
{
    // The last segment is cut out before the dot is looked for, so a dot in a folder name does not
    // count: "C:\a.b\Song.MP3" gives "mp3", while "a.b/readme" gives an empty string. Without a
    // separator lastIndexOf answers -1, and the + 1 keeps the whole name.
    QString name = path;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// The comparison is exact, so the extension must come without its dot and in lower case, as
// extensionOf delivers it. An extension of the other kind finds nothing: "mp3" is refused for an
// image.
std::optional<QString> WidgetMediaLibraryService::mimeTypeFor(WidgetMediaKind kind, const QString &extension)
{
    static const QList<std::pair<QString, QString>> images{
        {QStringLiteral("png"), QStringLiteral("image/png")},   {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")}, {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")}};
    static const QList<std::pair<QString, QString>> sounds{
        {QStringLiteral("mp3"), QStringLiteral("audio/mpeg")}, {QStringLiteral("wav"), QStringLiteral("audio/wav")},
        {QStringLiteral("ogg"), QStringLiteral("audio/ogg")},  {QStringLiteral("m4a"), QStringLiteral("audio/mp4")},
        {QStringLiteral("aac"), QStringLiteral("audio/aac")}};
    for (const auto &[known, mimeType] : kind == WidgetMediaKind::image ? images : sounds) {
        if (known == extension)
            return mimeType;
    }
    return std::nullopt;
}

// Needs at least the first 12 bytes to recognise the RIFF types; importFile passes up to 16. A
// MIME type without a branch here is refused, so a new entry in mimeTypeFor also needs a signature
// here.
bool WidgetMediaLibraryService::contentMatches(const QString &mimeType, const QByteArray &head)
{
    const auto at = [&head](qsizetype index) { return index < head.size() ? quint8(head.at(index)) : -1; };
    // Bytes 4 to 7 hold the RIFF size and differ per file, so they are skipped; the form name at
    // byte 8 tells WEBP from WAVE.
    const auto riffOf = [&head](const char *form) { return head.startsWith("RIFF") && head.mid(8, 4) == form; };
    // MPEG audio frames and AAC ADTS frames start with a run of sync bits.
    const bool mpegFrame = at(0) == 0xFF && (at(1) & 0xE0) == 0xE0 && (at(1) & 0x06) != 0;
    // The two layer bits (mask 0x06) separate the formats: ADTS has them at zero, MPEG audio does
    // not. A second byte 0xF1 gives 0xF0 under this mask and matches, while 0xFB gives 0xF2 and
    // does not.
    const bool adtsFrame = at(0) == 0xFF && (at(1) & 0xF6) == 0xF0;
    if (mimeType == QStringLiteral("image/png"))
        return head.startsWith("\x89PNG\r\n\x1a\n");
    if (mimeType == QStringLiteral("image/jpeg"))
        return at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF;
    if (mimeType == QStringLiteral("image/gif"))
        return head.startsWith("GIF87a") || head.startsWith("GIF89a");
    if (mimeType == QStringLiteral("image/webp"))
        return riffOf("WEBP");
    if (mimeType == QStringLiteral("audio/wav"))
        return riffOf("WAVE");
    if (mimeType == QStringLiteral("audio/ogg"))
        return head.startsWith("OggS");
    // An MP4 file starts with a four-byte box size, so the marker is looked for behind it.
    if (mimeType == QStringLiteral("audio/mp4"))
        return head.mid(4, 4) == "ftyp";
    // An ID3 tag can precede either MP3 or AAC data, so a tagged file passes for both types and
    // the extension alone decides between them.
    if (mimeType == QStringLiteral("audio/mpeg"))
        return head.startsWith("ID3") || mpegFrame;
    if (mimeType == QStringLiteral("audio/aac"))
        return head.startsWith("ID3") || head.startsWith("ADIF") || adtsFrame;
    return false;
}

QCoro::Task<WidgetMediaAsset> WidgetMediaLibraryService::importFile(WidgetMediaKind kind, QString sourcePath)
{
    const QFileInfo source(sourcePath);
    if (!source.isFile())
        throw ArgumentError(QStringLiteral("File does not exist."));
    const qint64 limit = sizeLimit(kind);
    const auto sizeError = [&] {
        return StateError(
            QStringLiteral("%1 file must contain 1-%2 MB.").arg(toName(kind)).arg(limit / megabyte));
    };
    // Refuses by the reported size before anything is created; the loop below counts the bytes
    // really read and applies the same limit.
    if (source.size() < 1 || source.size() > limit)
        throw sizeError();
    const QString extension = extensionOf(sourcePath);
    const std::optional<QString> mimeType = mimeTypeFor(kind, extension);
    const auto typeError = [&] {
        return StateError(QStringLiteral("Unsupported %1 file type .%2.").arg(toName(kind), extension));
    };
    if (!mimeType)
        throw typeError();

    QFile input(sourcePath);
    if (!input.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("Could not read %1.").arg(source.fileName()));
    ensureMediaFolder();
    // The id and our own file name are fixed before reading: the bytes are
    // hashed, counted and written out in the same pass, so what is stored is
    // exactly what was checked, even if the source changes meanwhile.
    const QString assetId = newAssetId();
    const QString storedFileName = assetId + QLatin1Char('.') + extension;
    const QString target = QDir(_folder).filePath(storedFileName);
    CheckedFileSave output(target, QStringLiteral("the media library"));
    output.open();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray head;
    qint64 byteSize = 0;
    while (!input.atEnd()) {
        const QByteArray chunk = input.read(64 * 1024);
        if (chunk.isEmpty())
            break;
        byteSize += chunk.size();
        // Checked before the chunk is written. With full chunks of 65,536 bytes, 320 of them make
        // exactly the image limit and pass; one more byte throws.
        if (byteSize > limit)
            throw sizeError();
        // A read may return fewer bytes than asked for, so the head is filled across chunks until
        // it holds 16.
        if (head.size() < 16)
            head.append(chunk.left(16 - head.size()));
        hash.addData(chunk);
        output.write(chunk);
    }
    if (byteSize < 1)
        throw sizeError();
    if (!contentMatches(*mimeType, head))
        throw typeError();
    const QString sha256Hex = QString::fromLatin1(hash.result().toHex());

    // The hash is known only after the whole copy, so the duplicate check comes here, with the
    // output still uncommitted. The existing asset is returned as it is, under the file name of
    // its first import.
    if (const std::optional<WidgetMediaAsset> existing = co_await _repository.findByHash(kind, sha256Hex))
        co_return *existing;
    // The file is put in place before its row is inserted, so a failed commit leaves no row
    // pointing to a missing file.
    output.commit();
    const QString sourceName = source.fileName();
    const WidgetMediaAsset asset{assetId,  kind,     sourceName.isEmpty() ? storedFileName : sourceName,
                                 storedFileName, *mimeType, byteSize, sha256Hex, _clock.now()};
    try {
        co_await _repository.insert(asset);
    } catch (...) {
        // Without its row the file could not be found through the library, so it is removed before
        // the error goes on to the caller.
        QFile::remove(target);
        throw;
    }
    co_return asset;
}

void WidgetMediaLibraryService::ensureMediaFolder() const
{
    // mkpath also succeeds when the folder already exists, so each import can call this.
    if (!QDir().mkpath(_folder))
        throw StateError(QStringLiteral("Could not create the media library folder."));
}

QCoro::Task<std::optional<std::pair<WidgetMediaAsset, QString>>> WidgetMediaLibraryService::assetWithFile(QString assetId)
{
    const std::optional<WidgetMediaAsset> asset = co_await _repository.findById(std::move(assetId));
    std::optional<std::pair<WidgetMediaAsset, QString>> found;
    // The name is checked before it is joined to the folder. A missing row, a refused name and a
    // missing file all give the same empty answer.
    if (asset && isPlainMediaFileName(asset->storedFileName)) {
        const QString path = QDir(_folder).filePath(asset->storedFileName);
        if (QFileInfo(path).isFile())
            found.emplace(*asset, path);
    }
    co_return found;
}

QCoro::Task<std::optional<QString>> WidgetMediaLibraryService::fileFor(QString assetId)
{
    const auto found = co_await assetWithFile(std::move(assetId));
    co_return found ? std::optional<QString>(found->second) : std::nullopt;
}

QString WidgetMediaLibraryService::newAssetId()
{
    // Four 32-bit words give the 16 bytes. The URL alphabet uses "-" and "_" in place of "+" and
    // "/", so an id can serve as a file name and passes isPlainMediaFileName.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray bytes(static_cast<const char *>(static_cast<const void *>(words)), sizeof(words));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
