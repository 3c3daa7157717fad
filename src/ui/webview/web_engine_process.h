#pragma once

#include <QByteArray>

class QProcessEnvironment;
class QString;

// What the embedded web engine needs of the process before the application
// exists, kept apart from the engine itself: the program loads the engine's
// libraries only after its first frame (see the web engine module), but a
// few of the engine's switches are read once, when the application starts.
class WebEngineProcess {
public:
    // Chromium's switch that lets pages play audio without a click.
    static constexpr const char *autoplayArgument = "--autoplay-policy=no-user-gesture-required";
    // Chromium's switch that starts each page's renderer directly instead of
    // through its zygote processes (only possible without the sandbox).
    static constexpr const char *noZygoteArgument = "--no-zygote";

    WebEngineProcess() = delete;

    // Before the QApplication exists: shared GL contexts, the engine's
    // switches (chromiumFlags()), and its sandbox off only where the process
    // runs as root (which the sandbox refuses). The shared GL context is reserved
    // here and made only by makeSharedGraphicsContext(): with software
    // rendering it loads LLVM and costs tens of MiB and a good part of a
    // second, which the first window does not wait for.
    // Where drawing is in software (drawsInSoftware()), Qt's X11 backend
    // also gets no OpenGL at all (QT_XCB_GL_INTEGRATION, unless the user
    // chose one): the engine would otherwise make a GL context of its own
    // only to ask whether GL may be used from several threads.
    static void prepare();
    // Whether the engine's sandbox is off: the variable Qt reads, or the
    // switch among the user's flags.
    static bool sandboxDisabled(const QProcessEnvironment &environment, const QByteArray &flags);
    // The engine's switches: the user's `flags` with the autoplay argument
    // and, where the sandbox is off, no zygote. The zygotes exist to start
    // renderers inside the sandbox; without it they only start them a little
    // sooner, and from the engine's start two of them stay resident (about
    // 20 MiB) though the streamer may never open a page.
    static QByteArray chromiumFlags(QByteArray flags, bool sandboxOff);
    // Once the application is connected to its display: programs started
    // from this one (a browser) get the environment the user gave.
    static void restoreEnvironment();

    // Makes the shared GL context reserved by prepare(), before the engine
    // starts: an engine started without it draws without the graphics
    // processor. Stateless (it works on Qt's global share context), so the
    // application and the engine's module may each call it.
    static void makeSharedGraphicsContext();

    // Whether OpenGL would be drawn by the processor here (Mesa's llvmpipe:
    // no render node to reach a graphics processor, or software asked for).
    // There the web views draw with Qt Quick's software renderer and the
    // engine composites in software: no GL context at all, so neither LLVM
    // nor the software rasterizer is loaded (about 30 MiB) and no frame
    // goes through a rasterized GL pipeline. `environment` holds the
    // process's variables, `devices` is the folder of device nodes ("/dev").
    static bool drawsInSoftware(const QProcessEnvironment &environment, const QString &devices);
    static bool drawsInSoftware();
};
