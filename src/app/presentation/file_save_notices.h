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
// setting's name by its file name), one sentence for each reason the disk
// gave (no room, no permission, any other), drawn in `theme`'s colours, with
// one button to close it. The names fill each sentence in one pass.
std::unique_ptr<QMessageBox> settingsNotKeptBox(const Translator &translator, const QList<FileSaves::NotKept> &files,
                                                const LumoraTheme &theme);
// The warning's text for `files`.
QString settingsNotKeptText(const Translator &translator, const QList<FileSaves::NotKept> &files);

// While it lives, keeps a shown warning to what `saves` still wait for: a
// writer's retry that gets a file onto disk meanwhile takes its settings out
// of the text, and once nothing is left the box closes as answered. Gives
// the saves back the listener they had when it goes.
class SettingsNotKeptFollower {
public:
    SettingsNotKeptFollower(QMessageBox &box, FileSaves &saves, const Translator &translator);
    ~SettingsNotKeptFollower();
    SettingsNotKeptFollower(const SettingsNotKeptFollower &) = delete;
    SettingsNotKeptFollower &operator=(const SettingsNotKeptFollower &) = delete;

private:
    FileSaves &_saves;
    FileSaves::WaitingChanged _previous;
};

// Shows `box` over every window and returns once the streamer has answered
// it. Not exec(): on the way out the application may already be quitting,
// and a nested event loop then ends before the box is even drawn; events are
// taken here until the answer comes, whatever the quit state.
void waitForAnswer(QMessageBox &box);
