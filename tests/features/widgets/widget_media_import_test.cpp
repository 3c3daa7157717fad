/*
 * Checks what the media library accepts and how it stores it, with real files written to a
 * temporary folder outside the library. An import has to pass the checks on size, extension and
 * leading bytes before a file and a row are kept. Accepted files are stored under a name made from
 * their asset id, with the source name kept for display. The last test calls the static rules
 * directly, without files or a database.
 */
#include "core/common/lumora_exception.h"

#include "widget_test_support.h"

#include <QFileInfo>

namespace {

// These heads contain zero bytes, so their lengths are given explicitly; a plain C string would
// stop at the first zero.
const QByteArray pngHead("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
const QByteArray jpegHead("\xFF\xD8\xFF\xE0\0\x10JFIF", 10);
const QByteArray mp3Head("ID3\x04\0\0\0\0\0\0", 10);

class WidgetMediaImportTest : public WidgetStoreFixture {
protected:
    // A source file outside the library with the given name and bytes.
    QString source(const QString &name, const QByteArray &bytes)
    {
        const QString path = sources.filePath(name);
        QFile file(path);
        // An EXPECT, because ASSERT macros can only be used in functions that return void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The size is that of the whole file, head included: a 10-byte head with size 64 is followed
    // by 54 filler bytes. It must not be smaller than the head.
    QString source(const QString &name, const QByteArray &head, qint64 size)
    {
        return source(name, head + QByteArray(size - head.size(), 'x'));
    }

    // An empty result means the import succeeded, so it cannot be mistaken for a refusal.
    QString importFailure(WidgetMediaKind kind, const QString &path)
    {
        try {
            awaitTask(mediaLibrary->importFile(kind, path));
        } catch (const LumoraException &error) {
            return error.message();
        }
        return {};
    }

    // Reads the folder itself and not the database, so a copied file without a row would be
    // noticed.
    QStringList libraryFiles() const { return QDir(mediaFolder()).entryList(QDir::Files); }

    QTemporaryDir sources;
};

} // namespace

TEST_F(WidgetMediaImportTest, RefusesFilesOutsideTheSizeAndTypeLimits)
{
    struct Case {
        const char *what;
        WidgetMediaKind kind;
        QString path;
        const char *failure;
    };
    // 20 × 1,048,576 = 20,971,520 bytes, and the limit itself is still accepted: one byte more is
    // refused in the table, exactly this size is imported at the end.
    const qint64 imageLimit = 20 * 1'048'576;
    // The source files are written while this list is built, so they exist before the first import
    // runs.
    const QList<Case> cases{
        {"missing", WidgetMediaKind::image, sources.filePath(QStringLiteral("none.png")), "File does not exist."},
        {"empty image", WidgetMediaKind::image, source(QStringLiteral("empty.png"), QByteArray()),
         "image file must contain 1-20 MB."},
        {"empty sound", WidgetMediaKind::audio, source(QStringLiteral("empty.mp3"), QByteArray()),
         "audio file must contain 1-50 MB."},
        {"too large", WidgetMediaKind::image, source(QStringLiteral("big.png"), pngHead, imageLimit + 1),
         "image file must contain 1-20 MB."},
        {"bitmap", WidgetMediaKind::image, source(QStringLiteral("old.bmp"), QByteArray("BM1234")),
         "Unsupported image file type .bmp."},
        {"no extension", WidgetMediaKind::image, source(QStringLiteral("picture"), pngHead),
         "Unsupported image file type .."},
        {"trailing dot", WidgetMediaKind::image, source(QStringLiteral("picture."), pngHead),
         "Unsupported image file type .."},
        {"sound as image", WidgetMediaKind::image, source(QStringLiteral("song.mp3"), mp3Head),
         "Unsupported image file type .mp3."},
        // The name says picture, the bytes say sound: the bytes decide.
        {"renamed sound", WidgetMediaKind::image, source(QStringLiteral("song.png"), mp3Head),
         "Unsupported image file type .png."},
        {"script as png", WidgetMediaKind::image, source(QStringLiteral("page.png"), QByteArray("<script>x</script>")),
         "Unsupported image file type .png."},
    };
    for (const Case &entry : cases) {
        // Names the case in a failure message, as several cases expect the same text.
        SCOPED_TRACE(entry.what);
        EXPECT_EQ(importFailure(entry.kind, entry.path), QString::fromUtf8(entry.failure));
    }
    // A refusal must leave neither a file in the folder nor a row in the database.
    EXPECT_TRUE(libraryFiles().isEmpty()) << libraryFiles().join(u',').toStdString();
    EXPECT_TRUE(awaitTask(mediaLibrary->all()).isEmpty());

    const WidgetMediaAsset largest =
        awaitTask(mediaLibrary->importFile(WidgetMediaKind::image, source(QStringLiteral("max.png"), pngHead, imageLimit)));
    EXPECT_EQ(largest.byteSize, imageLimit);
}

TEST_F(WidgetMediaImportTest, StoresUnderItsOwnNameWhateverTheSourceIsCalled)
{
    // The upper-case extension has to be recognised, and the stored file gets it in lower case.
    const WidgetMediaAsset photo =
        awaitTask(mediaLibrary->importFile(WidgetMediaKind::image, source(QStringLiteral("PHOTO.JPG"), jpegHead, 64)));
    EXPECT_EQ(photo.mimeType, QStringLiteral("image/jpeg"));
    EXPECT_EQ(photo.storedFileName, photo.assetId + QStringLiteral(".jpg"));
    EXPECT_EQ(photo.displayName, QStringLiteral("PHOTO.JPG"));
    EXPECT_EQ(photo.byteSize, 64);
    // SHA-256 gives 32 bytes, written as 64 hex digits. That the file is also 64 bytes long is a
    // coincidence.
    EXPECT_EQ(photo.sha256Hex.size(), 64);

    // Separators and markup in a name stay a display name; the file stays in the library.
    const QString hostileName = QStringLiteral("..\\..\\startup\\<b>run<b>.png");
    const WidgetMediaAsset hostile =
        awaitTask(mediaLibrary->importFile(WidgetMediaKind::image, source(hostileName, pngHead, 32)));
    EXPECT_EQ(hostile.displayName, hostileName);
    EXPECT_EQ(hostile.storedFileName, hostile.assetId + QStringLiteral(".png"));
    // Compares the folder that really holds the file with the library folder, so a name that led
    // upwards would show here.
    EXPECT_EQ(QFileInfo(*awaitTask(mediaLibrary->fileFor(hostile.assetId))).absolutePath(),
              QFileInfo(mediaFolder()).absoluteFilePath());
    EXPECT_EQ(libraryFiles().size(), 2);
}

TEST_F(WidgetMediaImportTest, SameContentIsKeptOnceAndListsAreNewestFirst)
{
    const QByteArray sound = mp3Head + QByteArray(100, 's');
    const WidgetMediaAsset first =
        awaitTask(mediaLibrary->importFile(WidgetMediaKind::audio, source(QStringLiteral("ding.mp3"), sound)));
    clock.advance(std::chrono::seconds(1));
    const WidgetMediaAsset again =
        awaitTask(mediaLibrary->importFile(WidgetMediaKind::audio, source(QStringLiteral("ding-copy.mp3"), sound)));
    // Equal bytes return the asset that already exists, under its first display name; the new
    // source name is not recorded.
    EXPECT_EQ(again.assetId, first.assetId);
    EXPECT_EQ(again.displayName, QStringLiteral("ding.mp3"));
    EXPECT_EQ(libraryFiles().size(), 1);

    clock.advance(std::chrono::seconds(1));
    const WidgetMediaAsset picture =
        awaitTask(mediaLibrary->importFile(WidgetMediaKind::image, source(QStringLiteral("a.png"), pngHead, 40)));
    clock.advance(std::chrono::seconds(1));
    // The times must differ for the order checked below: sound first, then picture, then this one.
    const WidgetMediaAsset wave = awaitTask(mediaLibrary->importFile(
        WidgetMediaKind::audio, source(QStringLiteral("b.WAV"), QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16), 48)));
    EXPECT_EQ(wave.mimeType, QStringLiteral("audio/wav"));

    QStringList sounds;
    for (const WidgetMediaAsset &asset : awaitTask(mediaLibrary->byKind(WidgetMediaKind::audio)))
        sounds.append(asset.displayName);
    EXPECT_EQ(sounds, (QStringList{QStringLiteral("b.WAV"), QStringLiteral("ding.mp3")}));
    EXPECT_EQ(awaitTask(mediaLibrary->all()).size(), 3);
    // Newest first puts the wave file at 0, the picture at 1 and the sound at 2.
    EXPECT_EQ(awaitTask(mediaLibrary->all()).at(1).assetId, picture.assetId);
}

TEST(WidgetMediaRulesTest, ExtensionsAndContentSignatures)
{
    // The extension follows the last dot of the last path part, in lower case. The dot in the
    // folder name does not count, which the next check shows for a file without an extension.
    EXPECT_EQ(WidgetMediaLibraryService::extensionOf(QStringLiteral("C:\\a.b\\Photo.JPeG")), QStringLiteral("jpeg"));
    EXPECT_EQ(WidgetMediaLibraryService::extensionOf(QStringLiteral("/x.y/noext")), QString());
    EXPECT_EQ(WidgetMediaLibraryService::mimeTypeFor(WidgetMediaKind::audio, QStringLiteral("m4a")),
              QStringLiteral("audio/mp4"));
    // The extension is looked up within the requested kind, so a picture's extension has no type
    // among sounds.
    EXPECT_FALSE(WidgetMediaLibraryService::mimeTypeFor(WidgetMediaKind::audio, QStringLiteral("png")).has_value());
    struct Case {
        const char *mimeType;
        QByteArray head;
        bool matches;
    };
    // WebP and WAV both begin with RIFF, so the name at offset 8 has to decide between them. In
    // the MP4 entry the literal is split after \x20 because the f of "ftyp" would otherwise be
    // read as another hex digit.
    for (const Case &entry : {Case{"image/gif", "GIF89a....", true}, Case{"image/gif", "GIF90a....", false},
                              Case{"image/webp", QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16), true},
                              Case{"image/webp", QByteArray("RIFF\0\0\0\0WAVEfmt ", 16), false},
                              Case{"audio/ogg", "OggS\0", true}, Case{"audio/mp4", QByteArray("\0\0\0\x20" "ftypM4A ", 12), true},
                              Case{"audio/mpeg", QByteArray("\xFF\xFB\x90\x00", 4), true},
                              Case{"audio/aac", QByteArray("\xFF\xF1\x50\x80", 4), true},
                              Case{"audio/mpeg", "<html>", false}}) {
        EXPECT_EQ(WidgetMediaLibraryService::contentMatches(QLatin1String(entry.mimeType), entry.head), entry.matches)
            << entry.mimeType;
    }
}
