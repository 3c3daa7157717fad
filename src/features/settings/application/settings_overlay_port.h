/*
 * Abstract interface between a settings card and the overlay window: getters return state
 * directly, while the commands are coroutines that a caller can await. The commands return no
 * result, so their outcome is read back through the getters, with lastError() holding a failure.
 */
#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

// The compact overlay window as its settings card shows and drives it. The
// setters clamp, store, notify and push the change to the overlay window;
// a failure becomes lastError().
class SettingsOverlayPort : public QObject {
    Q_OBJECT

public:
    // Each field has its own setter in the class, so a new field needs a matching setter and an
    // implementation of it.
    struct Preferences {
        bool locked = false;
        bool showChat = true;
        bool showCounters = true;
        bool showEvents = true;
        int maxMessages = 10;
        int maxEvents = 1;
        double fontScale = 1.0;
        double contentOpacity = 0.96;
        double backgroundOpacity = 0.38;
    };

    using QObject::QObject;
    ~SettingsOverlayPort() override = default;

    virtual bool isVisible() const = 0;
    virtual bool hasWindow() const = 0;
    virtual bool isConnected() const = 0;
    virtual std::optional<QString> lastError() const = 0;
    // Returned by value: the caller holds a snapshot that later setter calls do not alter.
    virtual Preferences preferences() const = 0;

    virtual QCoro::Task<void> toggleVisible() = 0;
    virtual QCoro::Task<void> show() = 0;
    virtual QCoro::Task<void> setLocked(bool locked) = 0;
    virtual QCoro::Task<void> resetWindowPlacement() = 0;
    virtual QCoro::Task<void> setShowChat(bool show) = 0;
    virtual QCoro::Task<void> setShowCounters(bool show) = 0;
    virtual QCoro::Task<void> setShowEvents(bool show) = 0;
    virtual QCoro::Task<void> setMaxMessages(int count) = 0;
    virtual QCoro::Task<void> setMaxEvents(int count) = 0;
    virtual QCoro::Task<void> setFontScale(double scale) = 0;
    virtual QCoro::Task<void> setContentOpacity(double opacity) = 0;
    virtual QCoro::Task<void> setBackgroundOpacity(double opacity) = 0;

Q_SIGNALS:
    void changed();
};
