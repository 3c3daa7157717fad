#pragma once

#include "app/windowing/tray_icon_service.h"

#include <QPointer>

class QMenu;
class QSystemTrayIcon;

// The tray icon through QSystemTrayIcon (a StatusNotifierItem or the XEmbed
// tray on Linux desktops). Throws when the desktop has no tray.
//
// A chosen item is reported after the menu's own mouse release has returned
// (a queued call), and a replaced or destroyed menu and icon are deleted
// later: the listener may exit the program or rebuild the menu.
class QtTrayIconService final : public TrayIconService {
    Q_OBJECT

public:
    explicit QtTrayIconService(QObject *parent = nullptr);
    ~QtTrayIconService() override;

    void setIcon(const QString &iconFile) override;
    void setToolTip(const QString &text) override;
    void setContextMenu(const QList<TrayMenuItem> &items) override;
    void popUpContextMenu() override;
    void destroy() override;

private:
    QSystemTrayIcon &icon();

    QPointer<QSystemTrayIcon> _icon;
    QPointer<QMenu> _menu;
};
