/*
 * Passes the sign-in controller's changes on as the port's own signal, maps its user to the port's
 * smaller record and forwards logout.
 */
#include "app/presentation/settings/settings_account_adapter.h"

#include "core/auth/application/auth_controller.h"

SettingsAccountAdapter::SettingsAccountAdapter(AuthController &auth, QObject *parent)
    : SettingsAccountPort(parent), _auth(&auth)
{
    connect(&auth, &AuthController::changed, this, &SettingsAccountPort::changed);
}

std::optional<SettingsAccountPort::User> SettingsAccountAdapter::user() const
{
    // A destroyed controller and a missing user both read as signed out; below, a missing email or
    // avatar becomes an empty string.
    if (!_auth || !_auth->user())
        return std::nullopt;
    const AuthUser &user = *_auth->user();
    return User{.bestName = user.bestName(),
                .email = user.email.value_or(QString()),
                .avatarUrl = user.avatarUrl.value_or(QString())};
}

QCoro::Task<void> SettingsAccountAdapter::logout()
{
    if (_auth)
        co_await _auth->logout();
}

#include "moc_settings_account_adapter.cpp"
