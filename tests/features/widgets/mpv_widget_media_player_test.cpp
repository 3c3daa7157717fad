/*
 * Plays generated WAV files through the media player and checks what it reports. The two helpers
 * build a silent clip in memory and write it into a temporary folder, whose path the tests hand to
 * open(). One test follows a clip from opening to its completed signal, the other expects
 * LumoraException for content that is not media and for a path with no file. Both await dispose()
 * before the player and folder go out of scope.
 */
#include "features/widgets/data/mpv_widget_media_player.h"

#include "core/common/lumora_exception.h"
#include "support/await_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// A mono 16-bit PCM WAV of silence at 8 kHz.
QByteArray silentWidgetWav(int milliseconds)
{
    const quint32 rate = 8000;
    // Two bytes a sample, so 1500 ms gives 8000 * 2 * 1500 / 1000 = 24000 bytes. The product is
    // taken in 32 bits before the division, which holds up to 268435 ms.
    const quint32 dataSize = rate * 2 * static_cast<quint32>(milliseconds) / 1000;
    QByteArray wav;
    const auto u32 = [&wav](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        wav.append(bytes, 4);
    };
    const auto u16 = [&wav](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        wav.append(bytes, 2);
    };
    wav.append("RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36.
    u32(36 + dataSize);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(dataSize);
    wav.append(QByteArray(static_cast<int>(dataSize), '\0'));
    return wav;
}

QString writeWidgetMediaFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

} // namespace

// The media library's player on real libmpv with the null audio output.
TEST(MpvWidgetMediaPlayer, OpensAFilePausedWithItsDurationAndPlaysItToItsEnd)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = writeWidgetMediaFile(folder, QStringLiteral("chime.wav"), silentWidgetWav(1500));
    MpvWidgetMediaPlayer player(QStringLiteral("Lumora Media Probe"), QStringLiteral("null"));
    awaitTask(player.open(path), 15000);
    ASSERT_TRUE(player.durationSeconds().has_value());
    EXPECT_NEAR(*player.durationSeconds(), 1.5, 0.05);

    const QString shortPath = writeWidgetMediaFile(folder, QStringLiteral("tick.wav"), silentWidgetWav(200));
    bool completed = false;
    // Connected before play(), so that the end of a 200 ms clip cannot pass unnoticed.
    QObject::connect(&player, &WidgetMediaPlayer::completed, [&completed] { completed = true; });
    awaitTask(player.open(shortPath), 15000);
    awaitTask(player.setVolume(100));
    awaitTask(player.play());
    EXPECT_TRUE(waitUntil([&completed] { return completed; }, 15000));
    awaitTask(player.dispose());
}

TEST(MpvWidgetMediaPlayer, AFileThatIsNoMediaFailsToOpen)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = writeWidgetMediaFile(folder, QStringLiteral("notes.wav"), QByteArray(64, 'x'));
    MpvWidgetMediaPlayer player(QStringLiteral("Lumora Media Probe"), QStringLiteral("null"));
    EXPECT_THROW(awaitTask(player.open(path), 15000), LumoraException);
    // The same player is used again, so a failed open must leave it able to answer the next one.
    EXPECT_THROW(awaitTask(player.open(folder.filePath(QStringLiteral("missing.wav"))), 15000), LumoraException);
    awaitTask(player.dispose());
}
