#include "ui/webview/web_engine_memory_trim.h"

#include "core/common/clock.h"
#include "core/common/mapped_file_pages.h"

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
    _settled.reset();
    if (clock)
        _settled.emplace(*clock, std::chrono::duration_cast<Clock::Duration>(settleDelay), [this] { _trim(); });
}

void WebEngineMemoryTrim::setTrim(std::function<void()> trim) { _trim = std::move(trim); }

void WebEngineMemoryTrim::engineStarted()
{
    if (_settled)
        _settled->request();
}

void WebEngineMemoryTrim::viewDeleted(int stillWaiting)
{
    if (stillWaiting == 0 && _settled)
        _settled->request();
}

void WebEngineMemoryTrim::viewReleased()
{
    if (_settled)
        _settled->cancel();
}

bool WebEngineMemoryTrim::trimPending() const { return _settled && _settled->pending(); }
