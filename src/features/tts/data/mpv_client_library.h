#pragma once

#include <mpv/client.h>
#include <mpv/stream_cb.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// libmpv, loaded when the first player is created instead of with the
// program: with FFmpeg's codecs and what they need it is about 150 further
// shared libraries, and loading and binding them was most of the dynamic
// loader's share of start-up, for a screen that plays nothing. The program
// links only mpv's headers; the functions the players call are looked up
// once, on the first call of functions().
class MpvClientLibrary final {
public:
    struct Functions {
        decltype(&::mpv_create) create = nullptr;
        decltype(&::mpv_initialize) initialize = nullptr;
        decltype(&::mpv_terminate_destroy) terminateDestroy = nullptr;
        decltype(&::mpv_set_option_string) setOptionString = nullptr;
        decltype(&::mpv_set_property_async) setPropertyAsync = nullptr;
        decltype(&::mpv_command_async) commandAsync = nullptr;
        decltype(&::mpv_observe_property) observeProperty = nullptr;
        decltype(&::mpv_wait_event) waitEvent = nullptr;
        decltype(&::mpv_set_wakeup_callback) setWakeupCallback = nullptr;
        decltype(&::mpv_error_string) errorString = nullptr;
        decltype(&::mpv_stream_cb_add_ro) streamCbAddRo = nullptr;
    };

    // The library's file name: the one this program was built against
    // (its major version is the client interface's).
    static QString fileName();

    // The functions, the library loaded on the first call (later calls
    // give the same); throws StateError with the loader's reason when the
    // library or one of its functions is missing.
    static const Functions &functions();

    // Whether the library is loaded in this process (by a player, or by
    // anything else that links it).
    static bool isLoaded();

    // The files its load mapped: libmpv and the libraries it needs (FFmpeg,
    // the audio systems' clients); none before the first player.
    static QList<QByteArray> loadedFiles();
    // Gives back the resident pages of those files that lose nothing when
    // dropped (MappedFilePages): after a burst of speech they stay resident
    // though they may play nothing for hours; the next sound reads them
    // again from the system's file cache. Returns the KiB given back.
    static std::int64_t releaseIdlePages();

    MpvClientLibrary() = delete;
};
