#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class LumoraButton;
class LumoraText;
class SettingsToggleRow;
class YouTubeTemporaryDiagnostics;
struct SettingsViewContext;

// The opt-in YouTube client log: record on or off, export it to a file of
// the streamer's choice, clear it. One action at a time: while one runs
// the controls are disabled; its outcome becomes the status line.
class YouTubeTemporaryDiagnosticsCard final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char *exportFileName = "lumora-youtube-client-diagnostics.jsonl";

    YouTubeTemporaryDiagnosticsCard(const SettingsViewContext &context, YouTubeTemporaryDiagnostics &diagnostics,
                                    QWidget *parent = nullptr);

    bool isBusy() const { return _busy; }
    // The outcome of the last action, in the current language.
    std::optional<QString> status() const;
    SettingsToggleRow *recordRow() const { return _record; }
    LumoraButton *exportButton() const { return _export; }
    LumoraButton *clearButton() const { return _clear; }

    QCoro::Task<void> setRecording(bool enabled);
    QCoro::Task<void> exportLog();
    QCoro::Task<void> clearLog();

private:
    void refresh();
    void setBusy(bool busy);

    const SettingsViewContext &_context;
    QPointer<YouTubeTemporaryDiagnostics> _diagnostics;
    bool _busy = false;
    // The localization key of that outcome: a language change retranslates it.
    std::optional<QString> _status;
    QWidget *_body;
    QPointer<SettingsToggleRow> _record;
    QPointer<LumoraButton> _export;
    QPointer<LumoraButton> _clear;
    QPointer<LumoraText> _statusText;
};
