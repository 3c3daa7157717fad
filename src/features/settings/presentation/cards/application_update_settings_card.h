#pragma once

#include "features/settings/presentation/settings_card_host.h"

#include <QPointer>

class LumoraButton;
class SettingsNotice;
class SettingsToggleRow;
class SettingsUpdatePort;
struct SettingsViewContext;

// The update status with the installed version, a check button, the update
// action while an update can be installed, and the beta channel switch.
// Rebuilds when the update controller notifies.
class ApplicationUpdateSettingsCard final : public SettingsCardHost {
    Q_OBJECT

public:
    ApplicationUpdateSettingsCard(const SettingsViewContext &context, SettingsUpdatePort &updates,
                                  QWidget *parent = nullptr);

    // The status line of the current snapshot.
    QString statusText() const;
    LumoraButton *checkButton() const { return _check; }
    LumoraButton *updateButton() const { return _update; }
    SettingsNotice *unavailableNotice() const { return _unavailable; }
    SettingsToggleRow *betaRow() const { return _beta; }

protected:
    QWidget *build() override;

private:
    static QCoro::Task<void> changeBeta(QPointer<SettingsUpdatePort> updates, bool value);

    const SettingsViewContext &_context;
    QPointer<SettingsUpdatePort> _updates;
    QPointer<LumoraButton> _check;
    QPointer<LumoraButton> _update;
    QPointer<SettingsNotice> _unavailable;
    QPointer<SettingsToggleRow> _beta;
};
