#pragma once

#include <QList>
#include <QObject>
#include <QString>

// One entry of the tray icon's context menu.
struct TrayMenuItem {
    enum class Kind { normal, checkbox, separator };
    QString key; // empty for a separator
    Kind kind = Kind::normal;
    QString label;
    bool checked = false;
    bool disabled = false;
    bool operator==(const TrayMenuItem &) const = default;
};

// The notification-area icon. Creating the icon can fail (no tray on this
// desktop): setIcon() then throws, and so do the other operations.
class TrayIconService : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Creates the icon on first use.
    virtual void setIcon(const QString &iconFile) = 0;
    virtual void setToolTip(const QString &text) = 0;
    virtual void setContextMenu(const QList<TrayMenuItem> &items) = 0;
    virtual void popUpContextMenu() = 0;
    virtual void destroy() = 0;

Q_SIGNALS:
    void leftPressed();
    void rightPressed();
    void menuItemClicked(const QString &key);
};
