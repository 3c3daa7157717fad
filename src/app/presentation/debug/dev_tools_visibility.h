#pragma once

#include <QObject>

// The process's developer-mode switch: false at start, true while the
// developer tools are shown. Owned by the application root and passed to
// the views that show developer-only entries; they redraw on changed().
class DevToolsVisibility final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled);

Q_SIGNALS:
    void changed(bool enabled);

private:
    bool _enabled = false;
};
