#pragma once

#include <QString>

class Translator;

// What the streamer reads of a status or error text the core words in
// English (connector errors, the workspace's status line, a music
// service's failure): the known texts in their language, with the detail
// they carry; a service's bare HTTP reason as serviceFailureText words it;
// a leading "Twitch: " platform name kept. Logs and stored states keep the
// English; this is only applied where the text reaches the screen. Any
// other text comes back unchanged.
QString coreMessageText(const Translator &translator, const QString &text);
