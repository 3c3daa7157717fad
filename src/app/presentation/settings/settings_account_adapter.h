/*
 * Adapts the sign-in controller to the settings account port.
 */
#pragma once

#include "features/settings/application/settings_account_port.h"

#include <QPointer>

class AuthController;

// The profile card's view of the sign-in controller.
class SettingsAccountAdapter final : public SettingsAccountPort {
    Q_OBJECT

public:
    explicit SettingsAccountAdapter(AuthController &auth, QObject *parent = nullptr);

    std::optional<User> user() const override;
    QCoro::Task<void> logout() override;

private:
    // Not owned: it turns null when the controller is destroyed, and both methods check it before
    // use.
    QPointer<AuthController> _auth;
};
