#pragma once

#include "features/settings/application/settings_overlay_port.h"

#include <QPointer>

class CompactOverlayController;

// The overlay card's view of the compact overlay controller: its state, and
// every change through the controller's own setters (which clamp, store,
// notify and push the change to the overlay window).
class SettingsOverlayAdapter final : public SettingsOverlayPort {
    Q_OBJECT

public:
    explicit SettingsOverlayAdapter(CompactOverlayController &overlay, QObject *parent = nullptr);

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
    QPointer<CompactOverlayController> _overlay;
};
