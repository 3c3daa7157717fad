#pragma once

#include "features/settings/application/settings_overlay_port.h"

#include <QPointer>

#include <functional>

class CompactOverlayController;

// The overlay card's view of the compact overlay controller: visibility,
// the window and the preferences it shows. The controller of this build
// shows, hides and draws the overlay; editing its preferences, locking and
// re-placing it are handed in with setEditor by the controller that offers
// them. Without an editor those changes report that they are not available.
class SettingsOverlayAdapter final : public SettingsOverlayPort {
    Q_OBJECT

public:
    struct Editor {
        std::function<bool()> isConnected;
        std::function<std::optional<QString>()> lastError;
        std::function<QCoro::Task<void>(Preferences)> setPreferences;
        std::function<QCoro::Task<void>()> resetWindowPlacement;
    };

    static constexpr const char *editingUnavailable = "Changing the overlay is not available in this build.";

    explicit SettingsOverlayAdapter(CompactOverlayController &overlay, QObject *parent = nullptr);

    void setEditor(Editor editor);

    bool isVisible() const override;
    bool hasWindow() const override;
    bool isConnected() const override;
    std::optional<QString> lastError() const override;
    Preferences preferences() const override;

    QCoro::Task<void> toggleVisible() override;
    QCoro::Task<void> show() override;
    QCoro::Task<void> setLocked(bool locked) override;
    QCoro::Task<void> resetWindowPlacement() override;
    QCoro::Task<void> setShowChat(bool show) override;
    QCoro::Task<void> setShowCounters(bool show) override;
    QCoro::Task<void> setShowEvents(bool show) override;
    QCoro::Task<void> setMaxMessages(int count) override;
    QCoro::Task<void> setMaxEvents(int count) override;
    QCoro::Task<void> setFontScale(double scale) override;
    QCoro::Task<void> setContentOpacity(double opacity) override;
    QCoro::Task<void> setBackgroundOpacity(double opacity) override;

private:
    QCoro::Task<void> edit(std::function<void(Preferences &)> change);

    QPointer<CompactOverlayController> _overlay;
    Editor _editor;
    std::optional<QString> _error;
};
