#pragma once

#include "core/auth/domain/system_browser.h"
#include "core/common/lumora_exception.h"

#include <QList>
#include <QUrl>

// A browser (or default-handler opener) that records what it was asked to
// open and reports success unless told otherwise (`opens` false, or a
// `failure` text it throws as a platform error would).
class RecordingSystemBrowser final : public SystemBrowser {
public:
    bool open(const QUrl &url) override
    {
        opened.append(url);
        if (!failure.isEmpty())
            throw StateError(failure);
        return opens;
    }
    QList<QUrl> opened;
    bool opens = true;
    QString failure;
};
