#pragma once

#include "features/settings/presentation/settings_card_host.h"

#include <QPointer>

#include <QCoroTask>

#include <functional>

class LumoraButton;
class SettingsCorePort;
struct SettingsViewContext;

// Demo data for the live workspace: load (after a confirmation) and open
// the stream page, reload, or return to live data. Rebuilds when the demo
// data changes.
class DemoDataSettingsCard final : public SettingsCardHost {
    Q_OBJECT

public:
    DemoDataSettingsCard(const SettingsViewContext &context, SettingsCorePort &core, std::function<void()> onOpenStream,
                         QWidget *parent = nullptr);

    bool isBusy() const { return _busy; }
    LumoraButton *loadButton() const { return _load; }
    LumoraButton *liveButton() const { return _live; }

    QCoro::Task<void> load();

protected:
    QWidget *build() override;

private:
    const SettingsViewContext &_context;
    QPointer<SettingsCorePort> _core;
    std::function<void()> _onOpenStream;
    bool _busy = false;
    QPointer<LumoraButton> _load;
    QPointer<LumoraButton> _live;
};
