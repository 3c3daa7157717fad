#pragma once

#include "ui/design_system/controls/lumora_dialog_surface.h"

#include <QPointer>

#include <QCoroTask>

class LumoraButton;
class LumoraDialogRoute;
class QWidget;
struct HistoryDialogContext;

// The frame the notes and stream-marker list dialogs share: their one
// action is a small ghost "Close" button that closes the dialog.
struct HistoryDialogFrame {
    QPointer<LumoraDialogRoute> route;
    QPointer<LumoraButton> close;
};

// Opens `options` with the Close button as its actions over the window of
// `context`, without waiting.
HistoryDialogFrame openHistoryDialog(QWidget *context, const HistoryDialogContext &dialog,
                                     LumoraDialogOptions options);
// Completes when the dialog closes; at once without one.
QCoro::Task<void> historyDialogClosed(QPointer<LumoraDialogRoute> route);
