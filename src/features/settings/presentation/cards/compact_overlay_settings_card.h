#pragma once

#include "features/settings/presentation/settings_card_host.h"

#include <QList>
#include <QPointer>

#include <QCoroTask>

class LumoraButton;
class LumoraChip;
class SettingsNotice;
class SettingsOverlayPort;
class SettingsSliderRow;
class SettingsToggleRow;
struct SettingsViewContext;

// The overlay section: the compact overlay's state with show/hide, lock and
// reset buttons, what it shows, and its density, type size and opacities.
// Rebuilds whenever the overlay controller notifies.
class CompactOverlaySettingsCard final : public SettingsCardHost {
    Q_OBJECT

public:
    CompactOverlaySettingsCard(const SettingsViewContext &context, SettingsOverlayPort &overlay,
                               QWidget *parent = nullptr);

    // Visibility, lock and (with a window) link.
    const QList<LumoraChip *> &chips() const { return _chips; }
    LumoraButton *visibilityButton() const { return _visibility; }
    LumoraButton *lockButton() const { return _lock; }
    LumoraButton *resetButton() const { return _reset; }
    // Chat, counters, events.
    const QList<SettingsToggleRow *> &contentRows() const { return _contentRows; }
    // Chat rows, event rows, font size, content opacity, background opacity.
    const QList<SettingsSliderRow *> &sliders() const { return _sliders; }
    SettingsNotice *errorNotice() const { return _error; }

protected:
    QWidget *build() override;

private:
    void overlayChanged();
    static QCoro::Task<void> toggleLock(QPointer<SettingsOverlayPort> overlay, bool wasLocked);

    const SettingsViewContext &_context;
    QPointer<SettingsOverlayPort> _overlay;
    QList<LumoraChip *> _chips;
    QPointer<LumoraButton> _visibility;
    QPointer<LumoraButton> _lock;
    QPointer<LumoraButton> _reset;
    QList<SettingsToggleRow *> _contentRows;
    QList<SettingsSliderRow *> _sliders;
    QPointer<SettingsNotice> _error;
};
