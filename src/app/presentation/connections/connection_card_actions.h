#pragma once

#include "ui/design_system/controls/lumora_button.h"

#include <QString>

#include <QCoroTask>

#include <functional>

class LumoraThemeScope;
class QWidget;

// What a card asks before a destructive or interrupting action.
struct ConnectionConfirmation {
    QString title;
    QString message;
    QString confirmLabel;
    QString icon;
    LumoraButtonVariant confirmLook = LumoraButtonVariant::danger;
};

// Starts an action of a runtime controller without waiting for it: the
// controller's busy flag and change notifications redraw the card while it
// runs, and its failure becomes the status message there.
void startConnectionAction(QCoro::Task<void> action);

// Asks over `card`; runs `action` only on confirm and only while the card
// is still there.
void confirmConnectionAction(QWidget *card, LumoraThemeScope &theme, ConnectionConfirmation confirmation,
                             std::function<void()> action);
