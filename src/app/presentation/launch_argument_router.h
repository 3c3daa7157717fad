#pragma once

#include <QPointer>
#include <QStringList>

#include <functional>

class DeepLinkService;

// Where the arguments of later launches go. Each later launch activates the
// main window; its "lumora:" addresses go to the deep-link service, whose
// own rules then decide what they may change. Arguments that arrive before
// the service exists are kept, unfiltered, and replayed in order once it is
// attached; nothing but "lumora:" addresses ever reaches the service.
class LaunchArgumentRouter {
public:
    using ActivateWindow = std::function<void()>;

    // Called with the arguments of each later launch.
    void accept(const QStringList &arguments);
    // Replays the arguments kept so far, then hands later ones over directly.
    void attachDeepLinkService(DeepLinkService *service);
    // The window to show and focus on every later launch; none until it exists.
    void setActivateWindow(ActivateWindow activate) { _activateWindow = std::move(activate); }

    // Set by every later launch, never cleared.
    bool wasActivated() const { return _activated; }
    const QStringList &pendingArguments() const { return _pending; }

private:
    void deliver(const QStringList &arguments);

    QPointer<DeepLinkService> _deepLinks;
    ActivateWindow _activateWindow;
    bool _activated = false;
    QStringList _pending;
};
