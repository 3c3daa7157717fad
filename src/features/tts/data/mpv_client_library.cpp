/*
 * Loads libmpv with the dynamic loader and hands out a table of its functions. The first call of
 * functions() runs loadMpvClient() through a static in mpvClient(), which keeps either the table
 * or the reason for the failure; later calls read that result. The load also notes which files it
 * newly mapped, and loadedFiles() and releaseIdlePages() work on that list. isLoaded() asks the
 * loader itself, so it does not start a load.
 */
#include "features/tts/data/mpv_client_library.h"

#include "core/common/lumora_exception.h"
#include "core/common/mapped_file_pages.h"

#include <QFile>

#include <dlfcn.h>

#include <optional>

namespace {

struct LoadedMpvClient {
    // Set only when every function was found; otherwise failure holds the text that functions()
    // puts in its exception.
    std::optional<MpvClientLibrary::Functions> functions;
    QString failure;
};

// The files the load mapped; empty until the library is loaded.
QList<QByteArray> &mpvLoadedFiles()
{
    static QList<QByteArray> files;
    return files;
}

template<typename Function>
void resolveMpvFunction(void *handle, const char *name, Function &into, QStringList &missing)
{
    // The name must belong to the field it fills: the cast takes the field's type, and nothing
    // checks that the symbol has it. A name not found is collected, so that one message can list
    // them all.
    into = reinterpret_cast<Function>(::dlsym(handle, name));
    if (!into)
        missing.append(QString::fromLatin1(name));
}

LoadedMpvClient loadMpvClient()
{
    LoadedMpvClient loaded;
    // Kept for the life of the process (players may run until its end);
    // its symbols stay out of the global namespace.
    const QList<QByteArray> mappedBefore = MappedFilePages::mappedFiles();
    // RTLD_NOW binds all symbols during the load, so an unresolved one is reported here and not in
    // the middle of playback.
    void *handle = ::dlopen(QFile::encodeName(MpvClientLibrary::fileName()).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        loaded.failure = QString::fromLocal8Bit(::dlerror());
        return loaded;
    }
    // Files mapped before the load belong to other users as well and are left out, so
    // releaseIdlePages() touches just what this load brought in.
    for (const QByteArray &file : MappedFilePages::mappedFiles()) {
        if (!mappedBefore.contains(file))
            mpvLoadedFiles().append(file);
    }
    MpvClientLibrary::Functions functions;
    QStringList missing;
    resolveMpvFunction(handle, "mpv_create", functions.create, missing);
    resolveMpvFunction(handle, "mpv_initialize", functions.initialize, missing);
    resolveMpvFunction(handle, "mpv_terminate_destroy", functions.terminateDestroy, missing);
    resolveMpvFunction(handle, "mpv_set_option_string", functions.setOptionString, missing);
    resolveMpvFunction(handle, "mpv_set_property_async", functions.setPropertyAsync, missing);
    resolveMpvFunction(handle, "mpv_command_async", functions.commandAsync, missing);
    resolveMpvFunction(handle, "mpv_observe_property", functions.observeProperty, missing);
    resolveMpvFunction(handle, "mpv_wait_event", functions.waitEvent, missing);
    resolveMpvFunction(handle, "mpv_set_wakeup_callback", functions.setWakeupCallback, missing);
    resolveMpvFunction(handle, "mpv_error_string", functions.errorString, missing);
    resolveMpvFunction(handle, "mpv_stream_cb_add_ro", functions.streamCbAddRo, missing);
    if (!missing.isEmpty()) {
        loaded.failure = QStringLiteral("%1 lacks %2").arg(MpvClientLibrary::fileName(), missing.join(QStringLiteral(", ")));
        return loaded;
    }
    loaded.functions = functions;
    return loaded;
}

const LoadedMpvClient &mpvClient()
{
    // The first player loads it; every later one finds it loaded (or the
    // same failure: a library that was missing stays missing).
    static const LoadedMpvClient loaded = loadMpvClient();
    return loaded;
}

} // namespace

QString MpvClientLibrary::fileName()
{
    // The major version sits above the low 16 bits: 0x20003 >> 16 is 2, which gives "libmpv.so.2".
    return QStringLiteral("libmpv.so.%1").arg(MPV_CLIENT_API_VERSION >> 16);
}

const MpvClientLibrary::Functions &MpvClientLibrary::functions()
{
    const LoadedMpvClient &loaded = mpvClient();
    if (!loaded.functions)
        throw StateError(QStringLiteral("The media player library could not be loaded: %1").arg(loaded.failure));
    return *loaded.functions;
}

QList<QByteArray> MpvClientLibrary::loadedFiles() { return mpvLoadedFiles(); }

std::int64_t MpvClientLibrary::releaseIdlePages() { return MappedFilePages::releaseFiles(mpvLoadedFiles()); }

bool MpvClientLibrary::isLoaded()
{
    // RTLD_NOLOAD gives a handle only for a library that is already resident. That handle counts
    // as one more reference, so it is closed again; the library itself stays loaded.
    void *handle = ::dlopen(QFile::encodeName(fileName()).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    ::dlclose(handle);
    return true;
}
