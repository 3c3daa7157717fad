#pragma once

#include "core/common/file_saves.h"

#include <QString>
#include <QStringList>

#include <memory>

class LumoraTheme;
class LumoraToastController;
class QMessageBox;
class Translator;

// How the shell tells the streamer about the program's file saves.

// A save the disk refused, told once by its writer: a warning toast, in the
// streamer's language (the failure's words through coreMessageText, a
// settings file named by its settings).
FileSaves::Tell toastRefusedSaves(LumoraToastController &toasts, const Translator &translator);

// At exit, with files whose last change the disk still refused: the warning
// that names their settings in the streamer's language (a file without a
// setting's name by its file name), drawn in `theme`'s colours, with one
// button to close it. The names fill the sentence in one pass.
std::unique_ptr<QMessageBox> settingsNotKeptBox(const Translator &translator, const QStringList &files,
                                                const LumoraTheme &theme);

// Shows `box` over every window and returns once the streamer has answered
// it. Not exec(): on the way out the application may already be quitting,
// and a nested event loop then ends before the box is even drawn; events are
// taken here until the answer comes, whatever the quit state.
void waitForAnswer(QMessageBox &box);
