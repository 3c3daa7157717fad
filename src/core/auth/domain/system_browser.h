#pragma once

#include <QUrl>

// The user's default web browser.
class SystemBrowser {
public:
    virtual ~SystemBrowser() = default;
    // Asks the platform to open the address; false when it reports that it
    // could not.
    virtual bool open(const QUrl &url) = 0;
};
