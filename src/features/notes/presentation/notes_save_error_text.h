#pragma once

#include <QString>

class LumoraNotesController;
class Translator;

// What a refused save of the notes shows, none after a successful one. A
// full disk is told by the refused note's own title (the file holding every
// note has a name the streamer never chose), or by how many notes wait when
// several do; any other failure, or one that refused only a deletion, in its
// own words through `errorKey` (a text with {error}).
QString notesSaveErrorText(const LumoraNotesController &notes, const Translator &texts, const QString &errorKey);
