#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Texts the workspace derives from viewer names and amounts. Names are
// counted in Unicode code points, so an emoji outside the basic plane is
// never cut in half.

// The first `maxCodePoints` code points of `text` followed by "…" when it is
// longer; the whole text otherwise.
QString streamShortenedByCodePoints(const QString &text, int maxCodePoints);

// An avatar's initial: the first code point of the trimmed, well-formed
// name, upper-cased; "?" for an empty name.
QString streamAvatarInitial(const QString &displayName);

// The text a chat message adds to a note: the shown name (with the
// platform's name in parentheses when the streamer renamed the viewer),
// " · ", the local time as "2025-02-03 09:05", a line break and the text.
QString streamNoteEntryText(const QString &displayName, const QString &platformDisplayName,
                            const QDateTime &localTime, const QString &plainText);
