#pragma once

#include "app/windowing/tray_icon_service.h"

#include <memory>

class QMenu;
class QSystemTrayIcon;

// The tray icon through QSystemTrayIcon (a StatusNotifierItem or the XEmbed
// tray on Linux desktops). Throws when the desktop has no tray.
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

    std::unique_ptr<QSystemTrayIcon> _icon;
    std::unique_ptr<QMenu> _menu;
};
