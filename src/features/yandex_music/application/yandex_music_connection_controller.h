#pragma once

#include "core/common/lifetime_guard.h"
#include "features/yandex_music/domain/yandex_music_auth_session.h"
#include "features/yandex_music/domain/yandex_music_connection_phase.h"
#include "features/yandex_music/domain/yandex_music_records.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

class Clock;
class YandexMusicAccountService;

// The streamer's Yandex Music sign-in: checks the stored session and the
// account, runs the OAuth device-code sign-in (the user confirms a short
// code in the browser while this polls for the token) and disconnects.
//
// Every operation raises the generation; a step that resumes after a newer
// operation, or after dispose(), changes nothing, and a token that arrives
// for such a step is deleted from the store again. Failures become the
// phase `error` with their text. `changed()` is emitted on every change
// while not disposed.
class YandexMusicConnectionController : public QObject {
    Q_OBJECT

public:
    static constexpr const char *cancelledMessage = "Yandex Music authorization was cancelled.";
    static constexpr const char *expiredMessage = "Yandex authorization code expired. Start the connection again.";

    YandexMusicConnectionController(YandexMusicAccountService &service, Clock &clock, QObject *parent = nullptr);
    ~YandexMusicConnectionController() override;

    YandexMusicConnectionPhase phase() const { return _phase; }
    const std::optional<YandexMusicAccountStatus> &accountStatus() const { return _accountStatus; }
    const std::optional<YandexMusicAuthSession> &authSession() const { return _authSession; }
    const std::optional<YandexMusicDeviceCode> &deviceCode() const { return _deviceCode; }
    const std::optional<QString> &errorText() const { return _errorText; }
    int generation() const { return _generation; }
    bool isDisposed() const { return _disposed; }
    // Connected means the phase and a known account status.
    bool isConnected() const { return _phase == YandexMusicConnectionPhase::connected && _accountStatus; }

    // The first check of the stored session.
    QCoro::Task<void> initialize();
    // Reads the stored session and the account; never fails.
    QCoro::Task<void> refreshStatus();
    // Starts a device-code sign-in and gives the code; the polling runs on.
    // Fails when no code comes (the service's failure) or a newer operation
    // overtook this one (the service's overtakenFailure, cancelledMessage).
    QCoro::Task<YandexMusicDeviceCode> connectAccount();
    void cancelConnection();
    // Forgets the account and deletes its stored session.
    QCoro::Task<void> disconnectAccount();
    void dispose();

    // The pause between two polls of a code: its interval within 1..60 s.
    static std::chrono::seconds pollPause(const YandexMusicDeviceCode &code);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> poll(YandexMusicDeviceCode code, int generation);
    bool isStale(int generation) const { return _disposed || generation != _generation; }
    void notify();

    YandexMusicAccountService &_service;
    Clock &_clock;
    YandexMusicConnectionPhase _phase = YandexMusicConnectionPhase::checking;
    std::optional<YandexMusicAccountStatus> _accountStatus;
    std::optional<YandexMusicAuthSession> _authSession;
    std::optional<YandexMusicDeviceCode> _deviceCode;
    std::optional<QString> _errorText;
    int _generation = 0;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
