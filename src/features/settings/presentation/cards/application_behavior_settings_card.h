#pragma once

#include "features/settings/presentation/rows/settings_notice.h"
#include "features/settings/presentation/settings_card_host.h"

#include <QList>
#include <QPointer>

class SettingsToggleRow;
class SettingsWindowPort;
struct SettingsViewContext;

// The main window's behaviour: always on top, close and minimise to the
// tray (only with a working tray), start at login, and the window
// controller's last error. Rebuilds when the controller notifies.
class ApplicationBehaviorSettingsCard final : public SettingsCardHost {
    Q_OBJECT

public:
    ApplicationBehaviorSettingsCard(const SettingsViewContext &context, SettingsWindowPort &window,
                                    QWidget *parent = nullptr);

    // Always on top, close to tray, minimise to tray, start at login.
    const QList<SettingsToggleRow *> &rows() const { return _rows; }
    SettingsNotice *errorNotice() const { return _error; }

protected:
    QWidget *build() override;

private:
    const SettingsViewContext &_context;
    QPointer<SettingsWindowPort> _window;
    QList<SettingsToggleRow *> _rows;
    QPointer<SettingsNotice> _error;
};
