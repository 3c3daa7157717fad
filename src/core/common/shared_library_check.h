#pragma once

#include <QString>

#include <optional>

// Whether a shared library file can be handed to dlopen without risk.
// dlopen maps the library's segments straight from the file; a file cut
// short (an interrupted copy or update) maps pages past its end, and the
// first touch of one kills the process with SIGBUS before dlopen returns.
// This reads the ELF headers with plain reads and checks that the file
// holds every byte the headers promise: the program headers, every
// segment's bytes and the section header table.
//
// None when the file is a whole ELF shared object for this machine;
// otherwise the reason, in words for the streamer ("the file is cut short:
// …"). A library that passes may still fail to load for other reasons,
// which dlopen then reports itself.
std::optional<QString> sharedLibraryDefect(const QString &path);

// A module's entry point, or why the module cannot be used.
struct LibraryEntry {
    void *entry = nullptr;
    QString failure;
};

// Loads a module of the program: the file must exist and pass
// sharedLibraryDefect; it is opened with every symbol bound now (a module
// that cannot run fails here, not halfway through) and its own symbols kept
// its own, and never closed. Then its exported `entrySymbol` is looked up.
// The failure is in words for the streamer (the loader's own where it has
// them).
LibraryEntry loadLibraryEntry(const QString &path, const char *entrySymbol);
