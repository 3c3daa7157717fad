#pragma once

#include "core/common/lifetime_guard.h"
#include "core/platform/domain/stream_platform.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class DebugSelectableText;
class DesktopCoreFacade;
class LumoraButton;
class LumoraText;
class MusicRequestCoordinator;
class QVBoxLayout;
struct ShellContext;

// The music tab of the developer panel: test song requests sent into the
// account's core as if viewers typed them, and what the song requests made
// of them (requests on or off, what plays, the queue, the last errors, the
// newest lines of the music-flow trace). One action at a time.
class MusicDevTools final : public QWidget {
    Q_OBJECT

public:
    static constexpr int traceLinesShown = 40;

    MusicDevTools(const ShellContext &context, DesktopCoreFacade &core, QWidget *parent = nullptr);
    ~MusicDevTools() override;

    // Rebuilds what the coordinator shows (the overlay calls it on every
    // change of the coordinator).
    void refresh();

    QCoro::Task<void> sendSingle(StreamPlatform platform, QString providerLabel, QString request);
    QCoro::Task<void> sendMixedQueue();
    QCoro::Task<void> sendRegressionQueue();

    bool isBusy() const { return _busy; }
    const std::optional<QString> &statusText() const { return _status; }
    const std::optional<QString> &lastError() const { return _error; }
    const QList<LumoraButton *> &requestButtons() const { return _requestButtons; }
    LumoraButton *clearTraceButton() const { return _clearTrace; }
    QString traceText() const;
    // "label: value" of every row shown, top to bottom.
    QStringList rows() const { return _rowTexts; }
    bool disabledWarningShown() const;

private:
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> action);

    const ShellContext &_context;
    QPointer<DesktopCoreFacade> _core;
    bool _busy = false;
    std::optional<QString> _status;
    std::optional<QString> _error;
    QVBoxLayout *_rows;
    QPointer<QWidget> _rowsBody;
    QStringList _rowTexts;
    LumoraText *_disabledWarning;
    LumoraText *_statusLine;
    LumoraText *_errorLine;
    QList<LumoraButton *> _requestButtons;
    LumoraButton *_clearTrace;
    DebugSelectableText *_trace;
    LifetimeGuard _lifetime;
};
