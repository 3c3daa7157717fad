#pragma once

#include "core/auth/domain/system_browser.h"

// The default browser through QDesktopServices.
class DesktopSystemBrowser final : public SystemBrowser {
public:
    bool open(const QUrl &url) override;
};
