#pragma once

#include "core/common/json.h"

#include <QString>

// The two texts the Kick card shows for the product service's chat webhook
// diagnostics (the answer of a chat check or repair). Both throw
// FormatException when a counter is present but not a number, so a garbled
// answer fails the check instead of showing wrong figures.

// "Kick chat: Active · 12 received · 1 app listeners. Open Details for diagnostics."
QString kickChatDiagnosticSummary(const Json &diagnostics);
// The multi-line report with the advice line for the first thing to look at.
QString kickChatDiagnosticDetail(const Json &diagnostics);
