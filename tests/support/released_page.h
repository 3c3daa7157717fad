#pragma once

#include "support/await_task.h"

#include <QFile>
#include <QPointer>
#include <QWebEnginePage>

// A page shown in a web view, watched while its owner lets it go: the page
// object must be deleted and its renderer process must end.
class ReleasedPage {
public:
    // The page and its renderer process as they are now (the page must
    // have loaded, so that a renderer process runs for it).
    explicit ReleasedPage(QWebEnginePage *page) : _page(page), _renderer(page ? page->renderProcessPid() : 0) {}

    bool hadRenderer() const { return _renderer > 0; }

    // Turns the event loop until the page is deleted and its renderer
    // process has ended; false when either is still there at the hang limit.
    bool gone(int limitMs = 60'000) const
    {
        return waitUntil([this] { return _page.isNull() && !rendererRuns(); }, limitMs);
    }

    bool pageDeleted() const { return _page.isNull(); }

    bool rendererRuns() const
    {
        if (_renderer <= 0)
            return false;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(_renderer));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        // A process that ended but whose parent has not collected it yet is
        // gone too ("Z" after the command's name).
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        return close < 0 || text.mid(close + 2, 1) != "Z";
    }

private:
    QPointer<QWebEnginePage> _page;
    qint64 _renderer = 0;
};
