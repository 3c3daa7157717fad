#pragma once

#include "app/windowing/tray_icon_service.h"
#include "app/windowing/window_management.h"
#include "core/common/lumora_exception.h"

#include <QSet>
#include <QWidget>

#include <memory>

// A window manager's window as state: every operation is recorded, and the
// window reports its own changes as a desktop window manager would. An
// operation named in `failing` throws.
class FakeManagedWindow final : public ManagedWindow {
public:
    QWidget *widget() const override { return _widget.get(); }
    void hideTitleBar() override { check("hideTitleBar"); titleBarHidden = true; }
    // Leaves currentBounds alone: a window smaller than the new minimum does not grow here. A size
    // of 480 by 320 is logged as "minimum 480x320".
    void setMinimumSize(QSizeF size) override
    {
        check("setMinimumSize");
        minimum = size;
        sizeSteps.append(QStringLiteral("minimum %1x%2").arg(size.width()).arg(size.height()));
    }
    void setPreventClose(bool on) override { check("setPreventClose"); preventClose = on; }
    bool isPreventClose() const override { return preventClose; }
    void setAlwaysOnTop(bool on) override { check("setAlwaysOnTop"); alwaysOnTop = on; }
    // Showing emits no signal and leaves minimizedState as it was; restore() is what clears that.
    void show() override
    {
        check("show");
        visible = true;
        ++shows;
        sizeSteps.append(QStringLiteral("show"));
    }
    void hide() override
    {
        check("hide");
        visible = false;
    }
    void focus() override
    {
        check("focus");
        ++focuses;
    }
    void minimize() override
    {
        // The check comes before the state change, so a refused call leaves the window as it was
        // and emits nothing. The other checked operations keep the same order.
        check("minimize");
        minimizedState = true;
        Q_EMIT minimized();
    }
    // currentBounds keeps the normal geometry while maximised, and the signal is emitted even if
    // the window was maximised already.
    void maximize() override
    {
        check("maximize");
        maximizedState = true;
        sizeSteps.append(QStringLiteral("maximize"));
        Q_EMIT maximized();
    }
    void unmaximize() override
    {
        check("unmaximize");
        maximizedState = false;
        Q_EMIT unmaximized();
    }
    // Ends the minimised state alone; a maximised window stays maximised.
    void restore() override
    {
        check("restore");
        minimizedState = false;
        Q_EMIT restored();
    }
    bool isMinimized() const override { return minimizedState; }
    bool isMaximized() const override { return maximizedState; }
    bool isVisible() const override { return visible; }
    QRectF bounds() const override
    {
        check("bounds");
        return currentBounds;
    }
    void setBounds(const QRectF &bounds) override
    {
        check("setBounds");
        // Recorded even when the bounds are the same as before, so a test can count redundant
        // calls.
        boundsSet.append(bounds);
        sizeSteps.append(QStringLiteral("bounds %1,%2 %3x%4")
                             .arg(bounds.left())
                             .arg(bounds.top())
                             .arg(bounds.width())
                             .arg(bounds.height()));
        // Both comparisons need the old bounds, so they come before the assignment. Going from
        // 100,100 1000x800 to 100,100 1200x800 emits resized() without moved().
        const bool moves = bounds.topLeft() != currentBounds.topLeft();
        const bool resizes = bounds.size() != currentBounds.size();
        currentBounds = bounds;
        if (moves)
            Q_EMIT moved();
        if (resizes)
            Q_EMIT resized();
    }
    void requestFrame() override { ++frames; }
    void showWithoutActivating() override
    {
        // Shares the name "show" with show(), so one entry in `failing` refuses both. It counts in
        // shows as well as inactiveShows, but adds nothing to sizeSteps.
        check("show");
        visible = true;
        ++shows;
        ++inactiveShows;
    }
    void raise() override
    {
        check("raise");
        ++raises;
    }
    void setSkipTaskbar(bool on) override { skipTaskbar = on; }
    void setTransparentBackground() override { transparent = true; }
    void setShadow(bool on) override
    {
        check("setShadow");
        shadow = on;
    }
    // Goes through setBounds(), so it is recorded there and is refused under the name "setBounds".
    // The top left corner stays put.
    void setSize(QSizeF size) override { setBounds(QRectF(currentBounds.topLeft(), size)); }
    void center() override
    {
        QRectF centred = currentBounds;
        // With the default fields the centre is 960,540, so a 1000x800 window lands at 460,140 and
        // just moved() is emitted.
        centred.moveCenter(centreArea.center());
        setBounds(centred);
    }
    void startDragging() override
    {
        check("startDragging");
        ++drags;
    }
    void startResizing(Qt::Edges edges) override { resizeStarts.append(edges); }
    void setIgnoreMouseEvents(bool ignore, bool forward) override
    {
        check("setIgnoreMouseEvents");
        ignoringMouse = ignore;
        forwarding = forward;
        clickThroughChanges.append(ignore);
    }
    // Closes whatever preventClose says; the flag is merely stored for the test and for
    // isPreventClose().
    void close() override
    {
        check("close");
        closedState = true;
        visible = false;
        Q_EMIT closed();
    }

    // A move by the user (not through the controller).
    void userMove(QPointF to)
    {
        // Bypasses setBounds(), which keeps boundsSet a record of the moves made by the code under
        // test.
        currentBounds.moveTopLeft(to);
        Q_EMIT moved();
    }
    // Announces the wish to close and changes no state; whoever receives the signal decides what
    // follows.
    void userClose() { Q_EMIT closeRequested(); }

    QSet<QString> failing;
    bool titleBarHidden = false;
    QSizeF minimum;
    bool preventClose = false;
    bool alwaysOnTop = false;
    bool visible = false;
    // The State suffix keeps this field from hiding the inherited minimized() signal;
    // maximizedState and closedState follow suit.
    bool minimizedState = false;
    bool maximizedState = false;
    QRectF currentBounds{100, 100, 1000, 800};
    QList<QRectF> boundsSet;
    // Shows, maximises, bounds and minimum sizes in the order they came.
    QStringList sizeSteps;
    int shows = 0;
    int inactiveShows = 0;
    int raises = 0;
    int focuses = 0;
    int frames = 0;
    bool skipTaskbar = false;
    bool transparent = false;
    bool shadow = true;
    QRectF centreArea{0, 0, 1920, 1080};
    int drags = 0;
    QList<Qt::Edges> resizeStarts;
    bool ignoringMouse = false;
    bool forwarding = false;
    QList<bool> clickThroughChanges;
    bool closedState = false;

private:
    void check(const char *operation) const
    {
        if (failing.contains(QLatin1String(operation)))
            throw StateError(QStringLiteral("%1 refused").arg(QLatin1String(operation)));
    }
    // Owned here, so the pointer from widget() is valid as long as this fake lives. The operations
    // above do not touch the widget.
    std::unique_ptr<QWidget> _widget = std::make_unique<QWidget>();
};

class FakeDisplayService final : public DisplayService {
public:
    QList<DisplayInfo> displays() const override { return list; }
    std::optional<DisplayInfo> primaryDisplay() const override
    {
        // An id that matches no entry, or an empty list, gives no primary display.
        for (const DisplayInfo &display : list)
            if (display.id == primaryId)
                return display;
        return std::nullopt;
    }
    QPointF cursorPosition() const override { return cursor; }

    QList<DisplayInfo> list;
    QString primaryId;
    QPointF cursor;
};

// A display at `origin` of `size` whose visible area loses `panel` pixels at the bottom.
inline DisplayInfo display(const char *id, QPointF origin, QSizeF size, double panel = 0)
{
    // A 1920x1080 display with a panel of 40 gets a visible size of 1920x1040.
    return DisplayInfo{QString::fromLatin1(id), size, origin, QSizeF(size.width(), size.height() - panel)};
}

class FakeTrayIconService final : public TrayIconService {
public:
    void setIcon(const QString &iconFile) override
    {
        // An unavailable tray shows itself here alone; the other calls succeed regardless of the
        // flag.
        if (!available)
            throw StateError(QStringLiteral("no tray here"));
        icon = iconFile;
    }
    void setToolTip(const QString &text) override { toolTip = text; }
    void setContextMenu(const QList<TrayMenuItem> &items) override
    {
        menu = items;
        ++menusSet;
    }
    void popUpContextMenu() override { ++popUps; }
    void destroy() override { destroyed = true; }

    void pressLeft() { Q_EMIT leftPressed(); }
    void pressRight() { Q_EMIT rightPressed(); }
    // The key is passed on without a look at menu, so a test can click an entry that was not set.
    void click(const char *key) { Q_EMIT menuItemClicked(QString::fromLatin1(key)); }

    bool available = true;
    QString icon;
    QString toolTip;
    QList<TrayMenuItem> menu;
    int menusSet = 0;
    int popUps = 0;
    bool destroyed = false;
};
