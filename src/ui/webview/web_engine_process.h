#pragma once

// What the embedded web engine needs of the process before the application
// exists, kept apart from the engine itself: the program loads the engine's
// libraries only after its first frame (see the web engine module), but a
// few of the engine's switches are read once, when the application starts.
class WebEngineProcess {
public:
    // Chromium's switch that lets pages play audio without a click.
    static constexpr const char *autoplayArgument = "--autoplay-policy=no-user-gesture-required";

    WebEngineProcess() = delete;

    // Before the QApplication exists: shared GL contexts, the autoplay
    // argument, and the engine's sandbox off only where the process runs as
    // root (which the sandbox refuses). The shared GL context is reserved
    // here and made only by makeSharedGraphicsContext(): with software
    // rendering it loads LLVM and costs tens of MiB and a good part of a
    // second, which the first window does not wait for.
    static void prepare();

    // Makes the shared GL context reserved by prepare(), before the engine
    // starts: an engine started without it draws without the graphics
    // processor. Stateless (it works on Qt's global share context), so the
    // application and the engine's module may each call it.
    static void makeSharedGraphicsContext();
};
