#pragma once

#include "features/settings/application/settings_core_port.h"
#include "features/settings/presentation/settings_card_host.h"

#include <QList>
#include <QPointer>

#include <memory>

class HotkeyRecorderButton;
class LumoraButton;
class LumoraChip;
class QBoxLayout;
class SettingsNotice;
struct SettingsViewContext;

// One global shortcut: its name with a chip telling whether the system
// took it, its description and error, and the recorder button beside the
// text from 600 px, under it below.
class HotkeySettingsRow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int stackingWidthPx = 600;

    HotkeySettingsRow(const SettingsViewContext &context, SettingsCorePort &core,
                      const SettingsCorePort::HotkeyEntry &entry, std::shared_ptr<bool> submitting,
                      QWidget *parent = nullptr);

    const QString &actionId() const { return _actionId; }
    HotkeyRecorderButton *recorder() const { return _recorder; }
    LumoraChip *statusChip() const { return _chip; }
    bool isStacked() const { return _stacked; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool stacked);

    QString _actionId;
    QWidget *_text;
    HotkeyRecorderButton *_recorder;
    LumoraChip *_chip;
    QBoxLayout *_layout;
    bool _stacked = false;
};

// The global shortcuts: a row per action, buttons to register them again
// and to restore the defaults, and the last error as a warning. Rebuilds on
// every hotkey change, the focus staying on the row whose recorder had it;
// leaving the page cancels a running recording.
class HotkeysSettingsCard final : public SettingsCardHost {
    Q_OBJECT

public:
    HotkeysSettingsCard(const SettingsViewContext &context, SettingsCorePort &core, QWidget *parent = nullptr);
    ~HotkeysSettingsCard() override;

    const QList<HotkeySettingsRow *> &rows() const { return _rows; }
    LumoraButton *reconnectButton() const { return _reconnect; }
    LumoraButton *resetButton() const { return _reset; }
    SettingsNotice *errorNotice() const { return _error; }

protected:
    QWidget *build() override;

private:
    void rebuildKeepingTheFocus();

    const SettingsViewContext &_context;
    QPointer<SettingsCorePort> _core;
    std::shared_ptr<bool> _submitting = std::make_shared<bool>(false);
    QList<HotkeySettingsRow *> _rows;
    QPointer<LumoraButton> _reconnect;
    QPointer<LumoraButton> _reset;
    QPointer<SettingsNotice> _error;
};
