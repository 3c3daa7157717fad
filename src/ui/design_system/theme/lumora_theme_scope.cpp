/*
 * Moves the drawn theme towards a target on the given clock. setTheme() records the target and
 * starts a frame timer and an end timer, step() blends by the time elapsed, and finish() is where
 * every change ends, whether it glided or jumped.
 */
#include "ui/design_system/theme/lumora_theme_scope.h"

#include "core/common/clock.h"

#include <algorithm>

namespace {
constexpr std::chrono::milliseconds themeFrameInterval{16};
}

LumoraThemeScope::LumoraThemeScope(Clock &clock, const Translator &translator, LumoraTheme initial,
                                   QObject *parent)
    : QObject(parent), _clock(clock), _translator(translator), _from(initial), _target(initial), _current(std::move(initial))
{
}

LumoraThemeScope::~LumoraThemeScope() = default;

bool LumoraThemeScope::isChanging() const
{
    // The frame timer lives exactly as long as a change does, so it doubles as the flag.
    return _frameTimer != nullptr;
}

void LumoraThemeScope::setTheme(const LumoraTheme &theme)
{
    // Compared with the target, not the drawn theme, so asking again for the same theme halfway
    // does not restart the change.
    if (theme == _target)
        return;
    _target = theme;
    if (!_animationsEnabled) {
        finish();
        return;
    }
    // A change during a change starts from what is drawn now.
    _from = _current;
    // A new target gets the full duration again: the start time and the end timer are renewed,
    // while a running frame timer carries on.
    _startedAt = _clock.monotonicNow();
    if (!_frameTimer)
        _frameTimer = _clock.periodic(themeFrameInterval, [this] { step(); });
    // Frames need not land on the end; this one does.
    _endTimer = _clock.singleShot(LumoraTheme::changeDuration, [this] { finish(); });
}

void LumoraThemeScope::setAnimationsEnabled(bool enabled)
{
    _animationsEnabled = enabled;
    if (!enabled && _frameTimer)
        finish();
}

void LumoraThemeScope::step()
{
    const auto elapsed = _clock.monotonicNow() - _startedAt;
    // Both durations become fractional seconds, so 50 ms of 200 ms gives 0.25 rather than an
    // integer zero.
    const qreal t = std::chrono::duration<qreal>(elapsed) / std::chrono::duration<qreal>(LumoraTheme::changeDuration);
    if (t >= 1) {
        finish();
        return;
    }
    _current = LumoraTheme::lerp(_from, _target, std::clamp<qreal>(t, 0, 1));
    emit changed();
}

void LumoraThemeScope::finish()
{
    // The timers go before the signal, so a listener to changed() already finds isChanging() false
    // and the exact target in theme().
    _frameTimer.reset();
    _endTimer.reset();
    _from = _target;
    _current = _target;
    emit changed();
}

#include "moc_lumora_theme_scope.cpp"
