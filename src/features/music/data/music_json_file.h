#pragma once

#include "core/common/json.h"

#include <QString>

#include <optional>

// Reading and atomically replacing the small JSON files of the music requests.
namespace MusicJsonFile {

// The file's JSON, or none when it is missing; throws on a file that cannot
// be read or is not JSON.
std::optional<Json> readIfPresent(const QString &path);
// Writes the compact JSON text to a sibling temporary file, flushes it and
// renames it over the file (QSaveFile), creating the folder when missing:
// a crash leaves the old or the new file, never a torn one. Fails with a
// StateError naming the file.
void writeAtomically(const QString &path, const Json &json);

} // namespace MusicJsonFile
