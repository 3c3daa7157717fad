/*
 * Keeps one scroll offset within its extents and moves it in two ways. jumpTo() reports a move
 * through scrolled(), while applyContentDimensions() and correctPixels() change the offset
 * silently. attach() has to come first for jumps to have an effect, and both extents are zero
 * until applyContentDimensions() sets them.
 */
#include "ui/design_system/controllers/lumora_live_scroll_controller.h"

#include <algorithm>
#include <cmath>

LumoraLiveScrollController::LumoraLiveScrollController(QObject *parent) : QObject(parent) {}

void LumoraLiveScrollController::setFollowTail(bool follow)
{
    if (_followTail == follow)
        return;
    _followTail = follow;
    emit followTailChanged(follow);
}

void LumoraLiveScrollController::jumpToTail()
{
    setFollowTail(true);
    if (_attached)
        jumpTo(_max);
}

bool LumoraLiveScrollController::isAtTail() const
{
    return !_attached || std::abs(_max - _pixels) <= tailTolerance;
}

void LumoraLiveScrollController::jumpTo(double pixels)
{
    if (!_attached)
        return;
    const double target = std::clamp(pixels, _min, std::max(_min, _max));
    if (std::abs(target - _pixels) <= precisionErrorTolerance)
        return;
    _pixels = target;
    emit scrolled();
}

void LumoraLiveScrollController::attach(double pixels, double viewportExtent)
{
    _attached = true;
    _pixels = pixels;
    _viewport = viewportExtent;
    // Forgotten here, so the next extents are compared with _max, which attaching leaves as it
    // was.
    _lastMaxSeen.reset();
}

void LumoraLiveScrollController::detach()
{
    _attached = false;
    _lastMaxSeen.reset();
}

bool LumoraLiveScrollController::applyContentDimensions(double minExtent, double maxExtent)
{
    const double previousMax = _lastMaxSeen.value_or(_max);
    _lastMaxSeen = maxExtent;
    _min = minExtent;
    _max = std::max(minExtent, maxExtent);
    const double change = _max - previousMax;
    // While following, the offset shifts as far as the end does instead of landing on it: at 398
    // of 400, a new maximum of 460 gives 458 and keeps the gap of 2.
    if (_followTail && std::abs(change) > precisionErrorTolerance) {
        const double target = std::clamp(_pixels + change, _min, _max);
        if (std::abs(target - _pixels) > precisionErrorTolerance) {
            _pixels = target;
            return true;
        }
    }
    _pixels = std::clamp(_pixels, _min, _max);
    return false;
}

void LumoraLiveScrollController::correctPixels(double pixels)
{
    _pixels = std::clamp(pixels, _min, std::max(_min, _max));
}

#include "moc_lumora_live_scroll_controller.cpp"
