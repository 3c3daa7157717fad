/*
 * Checks a library file's ELF headers with ordinary reads, then loads the file and looks up one
 * symbol. sharedLibraryDefect works out the furthest byte the headers refer to and compares it
 * with the file's size; loadLibraryEntry has to call it before dlopen and passes its text on as
 * the failure. Offsets and counts come from the file itself and can hold any value, so table and
 * segment ends go through endOf, which reports an overflow instead of wrapping.
 */
#include "core/common/shared_library_check.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <elf.h>

#include <algorithm>
#include <cstring>

namespace {

// Reads `size` bytes at `offset`; false when the file has fewer.
bool readAt(QFile &file, quint64 offset, void *into, qint64 size)
{
    return file.seek(qint64(offset)) && file.read(static_cast<char *>(into), size) == size;
}

// offset + count * entry, or none when it does not fit in 64 bits.
std::optional<quint64> endOf(quint64 offset, quint64 count, quint64 entry)
{
    // Dividing first avoids a product that wraps; an entry size of 0 skips the division and gives
    // length 0. For example, 13 entries of 56 bytes at offset 64 end at 64 + 728 = 792.
    if (entry != 0 && count > (~quint64(0)) / entry)
        return std::nullopt;
    const quint64 length = count * entry;
    if (offset > ~quint64(0) - length)
        return std::nullopt;
    return offset + length;
}

QString cutShort(quint64 needed, quint64 size)
{
    return QStringLiteral("the file is cut short (%1 bytes; its headers need at least %2), "
                          "perhaps by an interrupted copy or update")
        .arg(size)
        .arg(needed);
}

#if defined(__x86_64__)
constexpr Elf64_Half thisMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr Elf64_Half thisMachine = EM_AARCH64;
#else
#error "Name this machine's ELF machine type"
#endif

} // namespace

std::optional<QString> sharedLibraryDefect(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the file cannot be read (%1)").arg(file.errorString());
    const quint64 size = quint64(file.size());

    Elf64_Ehdr header{};
    const qint64 start = file.read(reinterpret_cast<char *>(&header), qint64(sizeof(header)));
    // A file shorter than the header counts as cut short only if it begins with the ELF magic; a
    // failed read gives -1 and gets the other answer.
    if (start < qint64(sizeof(header)))
        return start >= SELFMAG && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0
                   ? cutShort(sizeof(header), size)
                   : QStringLiteral("it is not a shared library");
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return QStringLiteral("it is not a shared library");
    // Class and byte order decide how the later header fields are to be read, so they are tested
    // before those fields are used.
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_machine != thisMachine)
        return QStringLiteral("it is a library for another kind of computer");
    if (header.e_type != ET_DYN)
        return QStringLiteral("it is not a shared library");
    // The loop below reads the table as Elf64_Phdr records, so another entry size would put its
    // reads at the wrong places.
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0)
        return QStringLiteral("its program headers are damaged");

    const std::optional<quint64> headersEnd = endOf(header.e_phoff, header.e_phnum, sizeof(Elf64_Phdr));
    if (!headersEnd)
        return QStringLiteral("its program headers are damaged");
    // The table must lie inside the file before its entries are read; from here on needed only
    // grows, to the furthest end found.
    quint64 needed = *headersEnd;
    if (needed > size)
        return cutShort(needed, size);
    for (Elf64_Half index = 0; index < header.e_phnum; ++index) {
        Elf64_Phdr segment{};
        if (!readAt(file, header.e_phoff + quint64(index) * sizeof(Elf64_Phdr), &segment, sizeof(segment)))
            return cutShort(needed, size);
        // Every segment with bytes in the file: the loaded ones are mapped,
        // the others (dynamic section, notes, properties) read through them.
        if (segment.p_filesz == 0)
            continue;
        const std::optional<quint64> segmentEnd = endOf(segment.p_offset, 1, segment.p_filesz);
        if (!segmentEnd)
            return QStringLiteral("its program headers are damaged");
        needed = std::max(needed, *segmentEnd);
    }
    // An offset of 0 means the file has no section header table.
    if (header.e_shoff != 0) {
        const std::optional<quint64> sectionsEnd = endOf(header.e_shoff, header.e_shnum, header.e_shentsize);
        if (!sectionsEnd)
            return QStringLiteral("its section headers are damaged");
        needed = std::max(needed, *sectionsEnd);
    }
    if (needed > size)
        return cutShort(needed, size);
    return std::nullopt;
}

LibraryEntry loadLibraryEntry(const QString &path, const char *entrySymbol)
{
    if (!QFileInfo(path).isFile())
        return {nullptr, QStringLiteral("the file does not exist")};
    // A file cut short would kill the program inside dlopen (SIGBUS).
    if (const std::optional<QString> defect = sharedLibraryDefect(path))
        return {nullptr, *defect};
    void *handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return {nullptr, QString::fromLocal8Bit(::dlerror())};
    ::dlerror();
    // The dlerror() call just before discards any older message, so one found afterwards belongs
    // to this lookup. A symbol can also resolve to null without an error, which is refused too.
    void *entry = ::dlsym(handle, entrySymbol);
    if (const char *error = ::dlerror(); error || !entry)
        return {nullptr, error ? QString::fromLocal8Bit(error)
                               : QStringLiteral("it has no entry point %1").arg(QLatin1String(entrySymbol))};
    return {entry, {}};
}
