/*
 * Checks the code that gives back resident memory of mapped files, whose pages can be read from
 * the file again. The first test runs the smaps parser and the choice of mappings on a fixed
 * sample. The second maps a temporary file twice into this process, releases it by address and by
 * path, and reads the effect from /proc/self/smaps through the same parser, so it builds on what
 * the first one checks. It needs Linux.
 */
#include "core/common/mapped_file_pages.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

TEST(MappedFilePages, TellsWhichMappingsLoseNothingWhenReleased)
{
    // Each mapping is a header line with range, permissions, offset, device, inode and path,
    // followed by its counters. Anonymous counts private pages that the file does not hold.
    const QByteArray smaps =
        "55d0c0a00000-55d0c0a21000 r--p 00000000 fe:00 42   /usr/lib/libengine.so.6\n"
        "Rss:                 132 kB\n"
        "Anonymous:             0 kB\n"
        "55d0c0a21000-55d0c0b00000 r-xp 00021000 fe:00 42   /usr/lib/libengine.so.6\n"
        "Rss:                 896 kB\n"
        "Anonymous:             0 kB\n"
        "55d0c0b00000-55d0c0b10000 r--p 00100000 fe:00 42   /usr/lib/libengine.so.6\n"
        "Rss:                  64 kB\n"
        "Anonymous:            64 kB\n"
        "55d0c0b10000-55d0c0b11000 rw-p 00110000 fe:00 42   /usr/lib/libengine.so.6\n"
        "Rss:                   4 kB\n"
        "Anonymous:             0 kB\n"
        "55d0c1000000-55d0c2000000 rw-p 00000000 00:00 0    [heap]\n"
        "Rss:                8192 kB\n"
        "Anonymous:          8192 kB\n"
        "7ffd1e5f0000-7ffd1e5f2000 r-xp 00000000 00:00 0    [vdso]\n"
        "Rss:                   8 kB\n"
        "Anonymous:             0 kB\n"
        "7f0000000000-7f0000001000 r--s 00000000 fe:00 43   /home/a streamer/cache file\n"
        "Rss:                   4 kB\n"
        "Anonymous:             0 kB\n";
    const QList<MappedFilePages::Mapping> mappings = MappedFilePages::parse(smaps);
    // The checks below index up to 6, so a wrong count has to stop the test here.
    ASSERT_EQ(mappings.size(), 7);
    EXPECT_EQ(mappings[1].start, 0x55d0c0a21000u);
    EXPECT_EQ(mappings[1].end, 0x55d0c0b00000u);
    EXPECT_EQ(mappings[1].permissions, "r-xp");
    EXPECT_EQ(mappings[1].path, "/usr/lib/libengine.so.6");
    EXPECT_EQ(mappings[1].residentKb, 896);
    EXPECT_EQ(mappings[2].anonymousKb, 64);
    EXPECT_EQ(mappings[4].path, "[heap]");
    // The path contains spaces, so it has to be taken as the rest of the line.
    EXPECT_EQ(mappings[6].path, "/home/a streamer/cache file");

    // Read-only data, code; not: relocated data, writable data, the heap,
    // the kernel's page; a shared read-only file.
    const QList<bool> releasable{true, true, false, false, false, false, true};
    // Row 2 is read-only but has 64 kB of private copies; row 3 has none but is writable; row 5
    // looks like code, yet its bracketed name is no file. Each is refused for a different reason.
    for (qsizetype i = 0; i < mappings.size(); ++i)
        EXPECT_EQ(MappedFilePages::releasable(mappings[i]), releasable[i]) << mappings[i].permissions.constData();
}

QList<MappedFilePages::Mapping> ownMappings()
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    return smaps.open(QIODevice::ReadOnly) ? MappedFilePages::parse(smaps.readAll()) : QList<MappedFilePages::Mapping>();
}

// Gives the resident size of the whole mapping around the address, or -1 if there is none; 0
// therefore means still mapped, with no page in memory. The end of a range is exclusive.
std::int64_t residentKbAt(const void *address)
{
    for (const MappedFilePages::Mapping &mapping : ownMappings())
        if (mapping.start <= std::uintptr_t(address) && std::uintptr_t(address) < mapping.end)
            return mapping.residentKb;
    return -1;
}

TEST(MappedFilePages, ReleasedPagesReadTheFileAgainAndCopiedPagesStay)
{
    constexpr size_t pages = 64;
    const size_t pageSize = size_t(::sysconf(_SC_PAGESIZE));
    const size_t size = pages * pageSize;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QByteArray bytes(qsizetype(size), '\0');
    // Each page is filled with one letter, a for page 0, b for page 1 and a again for page 26, so
    // a page read from a wrong neighbour shows in the comparison.
    for (size_t i = 0; i < size; ++i)
        bytes[qsizetype(i)] = char('a' + (i / pageSize) % 26);
    const QString path = folder.filePath(QStringLiteral("library.so"));
    {
        // The block closes the file, which flushes its bytes before they are mapped.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), qint64(size));
    }
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    // Code and read-only data as the loader maps them, and data it relocated:
    // written while writable, then read-only again.
    auto *code = static_cast<char *>(::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0));
    // A private mapping may be written although the descriptor is read-only, as the writes go to
    // copies and not to the file.
    auto *relocated = static_cast<char *>(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, descriptor, 0));
    ::close(descriptor);
    ASSERT_NE(code, MAP_FAILED);
    ASSERT_NE(relocated, MAP_FAILED);
    // Reading one byte of each page brings it into memory; volatile keeps the compiler from
    // dropping the reads.
    volatile char sum = 0;
    for (size_t i = 0; i < size; i += pageSize)
        sum = char(sum + code[i] + relocated[i]);
    // Copies the first page only; the other 63 are still the file's.
    std::memcpy(relocated, "relocated", 9);
    // Both mappings are now private and read-only, and only the anonymous count tells them apart.
    ASSERT_EQ(::mprotect(relocated, size, PROT_READ), 0);
    ASSERT_GT(residentKbAt(code), 0);

    // Both addresses lie in the same mapping, and the later one comes first; the mapping must be
    // counted once. With 4096-byte pages that is 64 * 4096 / 1024 = 256 kB.
    const std::int64_t released = MappedFilePages::releaseFilesAt({code + pageSize, code});
    EXPECT_EQ(released, std::int64_t(size / 1024));
    EXPECT_EQ(residentKbAt(code), 0);
    // The relocated copy keeps what was written and the file's pages.
    EXPECT_EQ(QByteArray(relocated, 9), "relocated");
    EXPECT_GT(residentKbAt(relocated), 0);
    // Read again, the released pages are the file's.
    EXPECT_EQ(QByteArray(code, qsizetype(size)), bytes);
    EXPECT_EQ(QByteArray(relocated + 9, qsizetype(size) - 9), bytes.mid(9));

    // An address in no file's mapping releases nothing.
    int onTheStack = 0;
    EXPECT_EQ(MappedFilePages::releaseFilesAt({&onTheStack}), 0);

    // By the path the process's mappings name the file with.
    const QByteArray mapped = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    // The kernel lists the resolved path, so the canonical one is needed in case the temporary
    // folder is reached through a link.
    EXPECT_TRUE(MappedFilePages::mappedFiles().contains(mapped));
    // The comparison above read every page back in, so the full size can be released a second
    // time.
    EXPECT_EQ(MappedFilePages::releaseFiles({mapped}), std::int64_t(size / 1024));
    EXPECT_EQ(residentKbAt(code), 0);
    EXPECT_EQ(QByteArray(relocated, 9), "relocated");
    EXPECT_EQ(QByteArray(code, qsizetype(size)), bytes);
    EXPECT_EQ(MappedFilePages::releaseFiles({QByteArrayLiteral("/no/such/library.so")}), 0);
    ::munmap(code, size);
    ::munmap(relocated, size);
}

} // namespace
