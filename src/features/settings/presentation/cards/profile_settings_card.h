#pragma once

#include "features/settings/presentation/settings_card_host.h"

#include <QPointer>

#include <QCoroTask>

class LumoraButton;
class LumoraText;
class SettingsAccountPort;
struct SettingsViewContext;

// The signed-in account: avatar (or its initial), name, e-mail and a
// sign-out button that asks first. The button stands beside the account
// from 560 px and under it below. Rebuilds when the account changes.
class ProfileSettingsCard final : public SettingsCardHost {
    Q_OBJECT

public:
    static constexpr int stackingWidthPx = 560;

    ProfileSettingsCard(const SettingsViewContext &context, SettingsAccountPort &account, QWidget *parent = nullptr);

    LumoraButton *signOutButton() const { return _signOut; }
    QString shownName() const { return _name; }
    QString shownEmail() const { return _email; }
    QString shownInitial() const { return _initial; }
    bool isStacked() const { return _stacked; }

protected:
    QWidget *build() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static QCoro::Task<void> signOut(QPointer<ProfileSettingsCard> self, const SettingsViewContext &context,
                                     QPointer<SettingsAccountPort> account);
    void arrange();

    const SettingsViewContext &_context;
    QPointer<SettingsAccountPort> _account;
    QPointer<LumoraButton> _signOut;
    QPointer<QWidget> _identity;
    QString _name;
    QString _email;
    QString _initial;
    bool _stacked = false;
};

// The first code point of the trimmed name, upper-cased; "?" for a blank name.
QString profileInitialFor(const QString &name);
