#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class Clock;
class FileSaves;
class LumoraImageLoader;
class LumoraThemeScope;
class LumoraToastController;
class QWidget;
class StreamWorkspaceFacade;
class Translator;

// What every widget of the live chat is built with: the controller it acts
// through and the process's shared services, owned by the application root.
struct StreamViewContext {
    StreamWorkspaceFacade &facade;
    LumoraThemeScope &theme;
    const Translator &texts;
    LumoraImageLoader &images;
    // The window's transient messages (the snack bar).
    LumoraToastController &toasts;
    Clock &clock;
    // The application data folder ("stream_pin_draft.json" lives there).
    QString dataDirectory;
    // The note a chat message is added to: the notes panel's selected note
    // or one the streamer picks; none when cancelled. Without it, "add to
    // notes" does nothing.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *context)> chooseNote;
    // Opens the speech queue dialog; none disables the queue counter.
    std::function<void()> openTtsQueue;
    // Where the files of the data folder (the pin draft) tell a refused save
    // and keep it for room; none keeps nothing refused.
    FileSaves *saves = nullptr;

    QString tr(const QString &key) const;
};
