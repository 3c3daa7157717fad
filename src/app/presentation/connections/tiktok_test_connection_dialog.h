#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

class LumoraDialogRoute;
class QWidget;
struct ShellContext;

// Asks, in developer mode, for the public TikTok username to connect to for
// a test. Only the dialog keeps state: its field and its error text.
class TikTokTestConnectionDialog {
public:
    // The trimmed name without its leading "@"s when it is 2 to 32 ASCII
    // letters, digits, "." or "_"; none otherwise.
    static std::optional<QString> acceptedUsername(const QString &typed);

    // Opens the dialog over `context`; its result is the accepted username.
    static LumoraDialogRoute *open(QWidget *context, const ShellContext &shell);
    // Completes with the username, or none when cancelled or dismissed.
    static QCoro::Task<std::optional<QString>> show(QWidget *context, const ShellContext &shell);
};
