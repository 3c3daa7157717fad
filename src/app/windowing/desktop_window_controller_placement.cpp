// The desktop window controller's placement and sizing: the display a
// window is on, saving and restoring its bounds, and its minimum size.

#include "app/windowing/desktop_window_controller.h"

#include "app/windowing/window_placement_rules.h"
#include "core/common/lumora_exception.h"

#include <algorithm>
#include <cmath>

namespace {

// Half a pixel: size differences up to this count as equal, so rounding in reported bounds causes
// no resize.
constexpr double sizeTolerance = 0.5;

} // namespace

// The display list is read anew on each call, so a screen plugged in or removed since the last
// call is taken into account. The saved monitor, the given bounds and the primary display are
// handed to the placement rules together. Callers skip clamping when the result is empty.
std::optional<DisplayInfo> DesktopWindowController::displayForWindow(const QRectF &bounds) const
{
    const QList<DisplayInfo> displays = _platform.displays->displays();
    const std::optional<DisplayInfo> primary = _platform.displays->primaryDisplay();
    return WindowPlacementRules::targetDisplay(displays, _preferences.monitorId, bounds,
                                               primary ? std::optional<QString>(primary->id) : std::nullopt);
}

void DesktopWindowController::applyMinimumSize(QSizeF size)
{
    // The member follows the window: if setMinimumSize() throws, _minimumSize still holds the last
    // size that was applied.
    _platform.window->setMinimumSize(size);
    _minimumSize = size;
}

// Without saved bounds the window stays where it is. Nothing is awaited, so the work is finished
// when the call returns.
QCoro::Task<void> DesktopWindowController::restorePlacement()
{
    const std::optional<QRectF> saved = _preferences.normalBounds;
    if (!saved)
        co_return;
    try {
        const std::optional<DisplayInfo> display = displayForWindow(*saved);
        const QRectF bounds =
            display ? WindowPlacementRules::clampBounds(*saved, display->visibleBounds()) : *saved;
        _platform.window->setBounds(bounds);
        // Remembered so that a window maximised from here on can still save normal bounds, which
        // capturePlacement() does not read while it is maximised.
        _lastNormalBounds = bounds;
    } catch (const std::exception &error) {
        recordError(DesktopWindowFailure::window,
                    QStringLiteral("Could not restore the previous window position: ") + failureMessage(error));
    }
}

QCoro::Task<void> DesktopWindowController::capturePlacement()
{
    // Before activation the window may not have its restored place yet, and saving then would
    // overwrite the stored one. A hidden window was captured before it was hidden.
    if (!_activated || _hidden)
        co_return;
    try {
        ManagedWindow &window = *_platform.window;
        const bool maximized = window.isMaximized();
        std::optional<QRectF> candidate;
        // Starts from the stored id, so a maximised window, or one that matches no display, keeps
        // the monitor it had.
        std::optional<QString> monitor = _preferences.monitorId;
        if (!maximized) {
            const QRectF bounds = window.bounds();
            if (bounds.width() >= DesktopWindowPreferences::minimumSavedWidth &&
                bounds.height() >= DesktopWindowPreferences::minimumSavedHeight) {
                _lastNormalBounds = bounds;
                candidate = bounds;
                if (const auto id = WindowPlacementRules::monitorIdForBounds(_platform.displays->displays(), bounds))
                    monitor = id;
            }
        }
        // A maximised window, or one below the minimum saved size, falls back on the last good
        // normal bounds, so restoring later does not give a full-screen or tiny normal size.
        if (!candidate)
            candidate = _lastNormalBounds;
        replacePreferences({.normalBounds = candidate, .monitorId = monitor, .maximized = maximized});
        co_await persist();
    } catch (...) {
    }
}

void DesktopWindowController::schedulePlacementSave()
{
    if (_exiting || !_activated || _hidden)
        return;
    // Each call puts a new timer in place of the held one, so a drag with many move events is
    // saved from the latest timer. The task handle may be dropped: a QCoro task starts at once and
    // runs on without it.
    _placementSaveTimer = _clock.singleShot(placementSaveDelay, [this] {
        QCoro::Task<void> capture = capturePlacement();
    });
}

QCoro::Task<void> DesktopWindowController::setMinimumContentWidth(double current, double required)
{
    // Written as a negation so that NaN is turned away along with zero and negative widths.
    if (_exiting || !(current > 0))
        co_return;
    if (_maximizePending) {
        // Activation applies the latest request once the window is maximised.
        _waitingContentWidth = ContentWidthRequest{current, required};
        co_return;
    }
    try {
        ManagedWindow &window = *_platform.window;
        const QRectF bounds = window.bounds();
        // What the window has beyond its content is added to the requirement. A 1000 wide window
        // with 900 of content has 100 extra; if 1000 of content is required, the minimum becomes
        // 1100, or 1024 on a display with 1024 visible.
        const double chrome = std::max(0.0, bounds.width() - current);
        double minimumWidth = std::max(WindowPlacementRules::baseMinimumSize.width(), chrome + required);
        double minimumHeight = WindowPlacementRules::baseMinimumSize.height();
        const std::optional<DisplayInfo> display = displayForWindow(bounds);
        if (display) {
            const QRectF area = display->visibleBounds();
            minimumWidth = std::min(minimumWidth, area.width());
            minimumHeight = std::min(minimumHeight, area.height());
        }
        if (std::abs(minimumWidth - _minimumSize.width()) > sizeTolerance ||
            std::abs(minimumHeight - _minimumSize.height()) > sizeTolerance)
            applyMinimumSize(QSizeF(minimumWidth, minimumHeight));
        // The new minimum is already set and holds after unmaximising; only the resize is left
        // out.
        if (window.isMaximized())
            co_return;
        if (minimumWidth > bounds.width() + sizeTolerance || minimumHeight > bounds.height() + sizeTolerance) {
            QRectF grown(bounds.left(), bounds.top(), std::max(bounds.width(), minimumWidth),
                         std::max(bounds.height(), minimumHeight));
            if (display)
                grown = WindowPlacementRules::clampBounds(grown, display->visibleBounds());
            // Checked again because clamping to the display may have taken the growth away.
            if (grown.width() > bounds.width() + sizeTolerance || grown.height() > bounds.height() + sizeTolerance) {
                window.setBounds(grown);
                _lastNormalBounds = grown;
                schedulePlacementSave();
            }
        }
    } catch (...) {
    }
}

// Widens the window once and leaves its minimum size alone, unlike setMinimumContentWidth().
// Height is kept unless clamping changes it.
QCoro::Task<void> DesktopWindowController::ensureContentWidth(double current, double required)
{
    // A window about to be maximised is as wide as it can be.
    if (_exiting || _hidden || _maximizePending || !(required > current + sizeTolerance))
        co_return;
    try {
        ManagedWindow &window = *_platform.window;
        if (window.isMaximized())
            co_return;
        const QRectF bounds = window.bounds();
        const double target = bounds.width() + (required - current);
        if (!(target > bounds.width() + sizeTolerance))
            co_return;
        QRectF wider(bounds.left(), bounds.top(), target, bounds.height());
        // Growth goes to the right first, then the window shifts left to fit. At left 1200 and
        // width 600 on an area from 0 to 1920, 200 more gives a right edge of 2000, so left
        // becomes 1120. The left check catches a window that already began outside the area.
        if (const std::optional<DisplayInfo> display = displayForWindow(bounds)) {
            const QRectF area = display->visibleBounds();
            wider.setWidth(std::min(wider.width(), area.width()));
            if (wider.right() > area.right())
                wider.moveLeft(area.right() - wider.width());
            if (wider.left() < area.left())
                wider.moveLeft(area.left());
            wider = WindowPlacementRules::clampBounds(wider, area);
        }
        if (wider.width() > bounds.width() + sizeTolerance) {
            window.setBounds(wider);
            _lastNormalBounds = wider;
            schedulePlacementSave();
        }
    } catch (const std::exception &error) {
        recordError(DesktopWindowFailure::window, QStringLiteral("Could not expand the Lumora window for Important messages: ") +
                    failureMessage(error));
    }
}

// Drops a minimum raised by setMinimumContentWidth() back to the display's base. The window itself
// is not resized here.
QCoro::Task<void> DesktopWindowController::resetMinimumSize()
{
    if (_exiting)
        co_return;
    try {
        const std::optional<DisplayInfo> display = displayForWindow(_platform.window->bounds());
        const QSizeF base = WindowPlacementRules::baseMinimumForDisplay(display);
        if (base != _minimumSize)
            applyMinimumSize(base);
    } catch (...) {
    }
}
