#pragma once

#include "core/auth/domain/system_browser.h"

#include <QList>
#include <QUrl>

// A browser (or default-handler opener) that records what it was asked to
// open and reports success unless told otherwise.
class RecordingSystemBrowser final : public SystemBrowser {
public:
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return opens;
    }
    QList<QUrl> opened;
    bool opens = true;
};
