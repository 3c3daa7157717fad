/*
 * Declares the port implementation for the update controller, which it watches through a guarded
 * pointer and does not own.
 */
#pragma once

#include "features/settings/application/settings_update_port.h"

#include <QPointer>

class DesktopUpdateController;

// The updates card's view of the update controller.
class SettingsUpdateAdapter final : public SettingsUpdatePort {
    Q_OBJECT

public:
    explicit SettingsUpdateAdapter(DesktopUpdateController &updates, QObject *parent = nullptr);

    Status status() const override;
    QString installedVersion() const override;
    std::optional<QString> latestVersion() const override;
    std::optional<QString> minimumSupportedVersion() const override;
    bool isChecking() const override;
    bool canUpdate() const override;
    bool downloadsInstaller() const override;
    bool receiveBetaUpdates() const override;

    QCoro::Task<void> checkRealBackend() override;
    QCoro::Task<void> setReceiveBetaUpdates(bool value) override;
    QCoro::Task<void> openUpdateDestination() override;

private:
    // QPointer becomes null by itself when the controller is destroyed, which is what makes the
    // null checks in the methods meaningful. A raw pointer or reference would be left dangling.
    QPointer<DesktopUpdateController> _updates;
};
