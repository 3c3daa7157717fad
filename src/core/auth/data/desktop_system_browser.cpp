/*
 * Hands the address to the desktop's default handler and returns its result.
 */
#include "core/auth/data/desktop_system_browser.h"

#include <QDesktopServices>

bool DesktopSystemBrowser::open(const QUrl &url) { return QDesktopServices::openUrl(url); }
