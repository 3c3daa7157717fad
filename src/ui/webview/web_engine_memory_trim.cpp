#include "ui/webview/web_engine_memory_trim.h"

#include "core/common/clock.h"
#include "core/common/mapped_file_pages.h"
#include "core/common/settled_heap_trim.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <utility>

void WebEngineMemoryTrim::trimProcessMemory()
{
    // Any symbol of a library names its file: the engine's own and the Qt
    // Quick its views draw with, which nothing else of the program uses.
    MappedFilePages::releaseFilesAt({&QWebEngineProfile::staticMetaObject, &QWebEngineView::staticMetaObject,
                                     &QQuickWindow::staticMetaObject, &QQmlEngine::staticMetaObject});
    // Last: reading the process's mappings above allocates and frees a few
    // MiB, which the heap would otherwise keep.
    SettledHeapTrim::trimProcessHeap();
}

WebEngineMemoryTrim::WebEngineMemoryTrim() : _trim(&WebEngineMemoryTrim::trimProcessMemory) {}

WebEngineMemoryTrim::~WebEngineMemoryTrim() = default;

void WebEngineMemoryTrim::setClock(Clock *clock)
{
    _pending.reset();
    _clock = clock;
}

void WebEngineMemoryTrim::setTrim(std::function<void()> trim) { _trim = std::move(trim); }

void WebEngineMemoryTrim::engineStarted() { scheduleTrim(); }

void WebEngineMemoryTrim::viewDeleted(int stillWaiting)
{
    if (stillWaiting > 0)
        return;
    scheduleTrim();
}

void WebEngineMemoryTrim::viewReleased() { _pending.reset(); }

bool WebEngineMemoryTrim::trimPending() const { return _pending && _pending->isActive(); }

void WebEngineMemoryTrim::scheduleTrim()
{
    if (!_clock)
        return;
    _pending = _clock->singleShot(std::chrono::duration_cast<Clock::Duration>(settleDelay), [this] {
        _pending.reset();
        _trim();
    });
}
