#pragma once

#include <QString>

// A viewer's name as the screen shows it among other words. The name is
// kept apart for direction (a first-strong isolate, U+2068 … U+2069), so a
// name written right to left or carrying direction controls never reorders
// the words around it, and it is shown on one line (line and paragraph
// breaks become spaces). Only the shown text changes: storage, speech and
// the English texts of widgets and the moderators' feed take the name as it
// came.
QString viewerNameText(const QString &name);

// A renamed viewer as a feed names them: the streamer's name, then the
// platform's in brackets when it differs ("Nick (Troll)"), each kept apart.
QString viewerNameText(const QString &name, const QString &platformName);

// Shown text as it goes to the clipboard: without the isolates that set the
// names apart (U+2068, U+2069), which shape only what is drawn.
QString withoutViewerNameIsolates(QString text);

// Outside text shown on one line: every line or paragraph break (CR, LF,
// CR LF, U+2028, U+2029, U+0085, vertical tab, form feed) becomes a space.
QString oneLineText(const QString &text);
