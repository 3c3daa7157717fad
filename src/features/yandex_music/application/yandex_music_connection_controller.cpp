/*
 * Keeps the state of one account connection and announces it through changed(). refreshStatus()
 * checks what is stored, while connectAccount() fetches a code and leaves poll() running in the
 * background under the same generation number. Cancelling, disconnecting or disposing raises that
 * number and so makes suspended steps stale. After an await the lifetime token is tested before
 * isStale(), which reads members that are gone once the controller is destroyed.
 */
#include "features/yandex_music/application/yandex_music_connection_controller.h"

#include "core/common/clock.h"
#include "core/common/lumora_exception.h"
#include "features/yandex_music/domain/yandex_music_account_service.h"

#include <algorithm>

YandexMusicConnectionController::YandexMusicConnectionController(YandexMusicAccountService &service, Clock &clock,
                                                                 QObject *parent)
    : QObject(parent), _service(service), _clock(clock)
{
}

YandexMusicConnectionController::~YandexMusicConnectionController()
{
    _lifetime.dispose();
}

void YandexMusicConnectionController::notify()
{
    if (!_disposed)
        Q_EMIT changed();
}

std::chrono::seconds YandexMusicConnectionController::pollPause(const YandexMusicDeviceCode &code)
{
    // An interval of 0 gives 1 s, 5 stays 5 and 300 becomes 60, so the loop neither spins nor
    // stalls on an odd value.
    return std::chrono::seconds(std::clamp<qint64>(code.interval, 1, 60));
}

QCoro::Task<void> YandexMusicConnectionController::initialize()
{
    co_await refreshStatus();
}

QCoro::Task<void> YandexMusicConnectionController::refreshStatus()
{
    const LifetimeToken alive = _lifetime.token();
    const int generation = ++_generation;
    _phase = YandexMusicConnectionPhase::checking;
    _errorText.reset();
    _deviceCode.reset();
    notify();
    try {
        const bool held = co_await _service.hasToken();
        if (!alive || isStale(generation))
            co_return;
        if (!held) {
            _authSession.reset();
            _accountStatus.reset();
            _phase = YandexMusicConnectionPhase::disconnected;
            notify();
            co_return;
        }
        // Session and status go into locals first and reach the members together, so listeners do
        // not see a new session beside an old account.
        std::optional<YandexMusicAuthSession> session = co_await _service.session();
        if (!alive || isStale(generation))
            co_return;
        YandexMusicAccountStatus status = co_await _service.getAccountStatus();
        if (!alive || isStale(generation))
            co_return;
        _authSession = std::move(session);
        _accountStatus = std::move(status);
        _phase = YandexMusicConnectionPhase::connected;
        _errorText.reset();
        notify();
        co_return;
    } catch (const std::exception &error) {
        if (!alive || isStale(generation))
            co_return;
        _errorText = exceptionText(error);
    }
    // The session as it is stored now, none when that cannot be read either.
    std::optional<YandexMusicAuthSession> stored;
    // This read follows the handler instead of standing in it, because C++ does not allow co_await
    // inside a catch block.
    try {
        stored = co_await _service.session();
    } catch (const std::exception &) {
    }
    if (!alive || isStale(generation))
        co_return;
    _authSession = std::move(stored);
    _accountStatus.reset();
    _phase = YandexMusicConnectionPhase::error;
    notify();
}

QCoro::Task<YandexMusicDeviceCode> YandexMusicConnectionController::connectAccount()
{
    const LifetimeToken alive = _lifetime.token();
    // _accountStatus is left as it is: cancelConnection() uses it to decide whether to return to a
    // connected account.
    const int generation = ++_generation;
    _phase = YandexMusicConnectionPhase::checking;
    _errorText.reset();
    _deviceCode.reset();
    notify();
    std::optional<YandexMusicDeviceCode> code;
    std::exception_ptr failure;
    try {
        code = co_await _service.requestDeviceCode();
    } catch (const std::exception &error) {
        failure = std::current_exception();
        // An overtaken request leaves the newer operation's phase alone, yet its failure still
        // reaches the caller through the rethrow below.
        if (alive && !isStale(generation)) {
            _phase = YandexMusicConnectionPhase::error;
            _errorText = exceptionText(error);
            notify();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    if (!alive || isStale(generation))
        std::rethrow_exception(_service.overtakenFailure(QString::fromLatin1(cancelledMessage)));
    _deviceCode = code;
    _phase = YandexMusicConnectionPhase::waitingForAuthorization;
    notify();
    // poll() runs at once up to its first suspension, so the waiting phase is announced before it.
    // Dropping the task object does not stop the coroutine. The caller gets the local copy,
    // because poll() may already have cleared _deviceCode.
    QCoro::Task<void> polling = poll(*code, generation);
    Q_UNUSED(polling);
    co_return *code;
}

QCoro::Task<void> YandexMusicConnectionController::poll(YandexMusicDeviceCode code, int generation)
{
    const LifetimeToken alive = _lifetime.token();
    const std::chrono::seconds pause = pollPause(code);
    // A negative lifetime counts as 0 and ends in the expired message without a poll. With 300 s
    // and a pause of 5 s, polls start at about 0, 5 and 10 s and so on, as long as the deadline
    // lies ahead.
    const UtcTime deadline = _clock.now() + std::chrono::seconds(std::max<qint64>(code.expiresIn, 0));
    try {
        while (alive && !isStale(generation)) {
            if (!(_clock.now() < deadline))
                break;
            std::optional<YandexMusicOAuthToken> token = co_await _service.pollDeviceToken(code.deviceCode);
            if (!alive || isStale(generation))
                co_return;
            if (token) {
                YandexMusicAuthSession session = co_await _service.acceptOAuthToken(*token);
                if (!alive)
                    co_return;
                if (isStale(generation)) {
                    // The sign-in was cancelled meanwhile: the token must not stay.
                    co_await _service.clearToken();
                    co_return;
                }
                // Set ahead of the account request, so if that fails, the error phase still
                // carries the accepted session.
                _authSession = std::move(session);
                YandexMusicAccountStatus status = co_await _service.getAccountStatus();
                if (!alive || isStale(generation))
                    co_return;
                _accountStatus = std::move(status);
                _deviceCode.reset();
                _phase = YandexMusicConnectionPhase::connected;
                _errorText.reset();
                notify();
                co_return;
            }
            co_await _clock.sleep(std::chrono::duration_cast<Clock::Duration>(pause));
        }
    } catch (const std::exception &error) {
        if (!alive || isStale(generation))
            co_return;
        _deviceCode.reset();
        _phase = YandexMusicConnectionPhase::error;
        _errorText = exceptionText(error);
        notify();
        co_return;
    }
    if (!alive || isStale(generation))
        co_return;
    _deviceCode.reset();
    _phase = YandexMusicConnectionPhase::error;
    _errorText = QString::fromLatin1(expiredMessage);
    notify();
}

void YandexMusicConnectionController::cancelConnection()
{
    ++_generation;
    const bool wasWaiting = _phase == YandexMusicConnectionPhase::waitingForAuthorization;
    _deviceCode.reset();
    _errorText.reset();
    // With a known account the earlier connection stays and the phase returns to connected;
    // without one, the session is dropped.
    if (wasWaiting && !_accountStatus) {
        _authSession.reset();
        // The service is a parameter, not a capture: the lambda object is gone after this
        // statement, while the coroutine keeps its parameters until it finishes.
        QCoro::Task<void> clearing = [](YandexMusicAccountService &service) -> QCoro::Task<void> {
            try {
                co_await service.clearToken();
            } catch (const std::exception &) {
                // Nothing was connected; a store that refuses keeps nothing new.
            }
        }(_service);
        Q_UNUSED(clearing);
    }
    _phase = _accountStatus ? YandexMusicConnectionPhase::connected : YandexMusicConnectionPhase::disconnected;
    notify();
}

QCoro::Task<void> YandexMusicConnectionController::disconnectAccount()
{
    const LifetimeToken alive = _lifetime.token();
    // Stops a running poll(). The members are emptied before the await, so no account is reported
    // while the store is being cleared.
    ++_generation;
    _deviceCode.reset();
    _accountStatus.reset();
    _authSession.reset();
    _errorText.reset();
    co_await _service.clearToken();
    if (!alive || _disposed)
        co_return;
    _phase = YandexMusicConnectionPhase::disconnected;
    notify();
}

void YandexMusicConnectionController::dispose()
{
    if (_disposed)
        return;
    // From here isStale() is true for whatever number a step holds, and notify() is silent; the
    // disconnect below then detaches the receivers.
    _disposed = true;
    ++_generation;
    QObject::disconnect(this, nullptr, nullptr, nullptr);
}

#include "moc_yandex_music_connection_controller.cpp"
