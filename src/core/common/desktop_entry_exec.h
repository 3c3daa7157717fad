#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The command of a freedesktop.org desktop entry (its Exec key), as every
// opener reads it: the ones that follow the desktop entry rules in full
// (GLib, KDE) and the ones that only split the line at spaces (xdg-open on
// a desktop without a session name takes the first word as the program).

// One argument of an Exec command. Quoted only when it holds a reserved
// character (space, tab, line break, " ' \ > < ~ | & ; $ * ? # ( ) `), and
// then with " ` $ \ taking a backslash inside the quotes; a plain path stays
// as it is, so an opener that does not undo quotes starts it too. "%" is
// doubled either way: alone it would start a field code.
QString desktopExecArgument(const QString &argument);

// A value as a desktop entry file spells it: the string escapes of the key
// file format (backslash, line break, tab, carriage return), which an Exec
// value also goes through after its arguments are quoted.
QString desktopEntryStringValue(const QString &value);
// The value a desktop entry file's spelling stands for.
QString desktopEntryStringValueRead(const QString &spelled);

// The arguments of an Exec value (as the file spells it) before their field
// codes are expanded: string escapes undone, the command split at spaces
// and quotes undone ("%%" and "%u" stay as they are written). None when the
// value breaks the rules (an unterminated quote, a reserved character
// outside quotes, a bad escape inside them).
std::optional<QStringList> desktopExecArguments(const QString &execValue);
