/*
 * Puts an icon in the desktop's tray and turns clicks on it and on its menu into signals. The
 * first call that sets the image, tooltip or menu creates the tray object, which stays hidden
 * until setIcon shows it. Setting a menu builds a new one from the list, and a chosen entry is
 * reported by its key. After destroy, the next such call starts over with a new, hidden tray
 * object.
 */
#include "app/windowing/qt_tray_icon_service.h"

#include "core/common/lumora_exception.h"

#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include <utility>

QtTrayIconService::QtTrayIconService(QObject *parent) : TrayIconService(parent) {}

QtTrayIconService::~QtTrayIconService()
{
    // Neither object has a parent to free it; after destroy both pointers are null and these
    // deletes do nothing.
    delete _menu.data();
    delete _icon.data();
}

QSystemTrayIcon &QtTrayIconService::icon()
{
    if (_icon)
        return *_icon;
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        throw StateError(QStringLiteral("This desktop has no system tray"));
    _icon = new QSystemTrayIcon;
    connect(_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            Q_EMIT leftPressed();
        else if (reason == QSystemTrayIcon::Context)
            Q_EMIT rightPressed();
    });
    return *_icon;
}

void QtTrayIconService::setIcon(const QString &iconFile)
{
    // Checked before icon() runs, so a rejected file neither creates a tray object nor replaces
    // the current image.
    const QIcon image(iconFile);
    if (image.isNull())
        throw StateError(QStringLiteral("The tray icon %1 cannot be read").arg(iconFile));
    QSystemTrayIcon &tray = icon();
    tray.setIcon(image);
    tray.show();
}

void QtTrayIconService::setToolTip(const QString &text) { icon().setToolTip(text); }

void QtTrayIconService::setContextMenu(const QList<TrayMenuItem> &items)
{
    // Fetched first because it can throw, which would leak a menu already allocated.
    QSystemTrayIcon &tray = icon();
    auto *menu = new QMenu;
    for (const TrayMenuItem &item : items) {
        if (item.kind == TrayMenuItem::Kind::separator) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(item.label);
        action->setEnabled(!item.disabled);
        if (item.kind == TrayMenuItem::Kind::checkbox) {
            action->setCheckable(true);
            action->setChecked(item.checked);
        }
        // Copied because the queued call may run after the caller's list is gone.
        const QString key = item.key;
        // QMenu is still inside its mouse release when the action triggers.
        connect(action, &QAction::triggered, this, [this, key] { Q_EMIT menuItemClicked(key); },
                Qt::QueuedConnection);
    }
    tray.setContextMenu(menu);
    // The old menu may be the one whose click led here.
    if (QMenu *old = std::exchange(_menu, menu))
        old->deleteLater();
}

void QtTrayIconService::popUpContextMenu()
{
    // Most tray hosts open the menu themselves; one that only reports the
    // press gets it here.
    if (_menu && !_menu->isVisible())
        _menu->popup(QCursor::pos());
}

void QtTrayIconService::destroy()
{
    if (QSystemTrayIcon *old = std::exchange(_icon, nullptr)) {
        // Deletion waits for the event loop, so the icon is hidden now.
        old->hide();
        old->deleteLater();
    }
    if (QMenu *old = std::exchange(_menu, nullptr))
        old->deleteLater();
}
