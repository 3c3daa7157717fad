#pragma once

#include "features/stream/data/stream_pin_draft_store.h"
#include "features/stream/domain/stream_pin_draft.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

class LumoraDialogRoute;
class LumoraInput;
class LumoraText;
class LumoraWorkspaceIconButton;
class ScheduledTimer;
struct StreamViewContext;

// The pin dialog: a text of up to 1000 characters and a duration, pinned
// above the chat through the controller. The last text and duration stay in
// "stream_pin_draft.json": saved 350 ms after the last edit and at once when
// the dialog closes, however it closes.
class StreamPinMessageDialog final : public QWidget {
    Q_OBJECT

public:
    // Reads the draft, then, while `anchor` is still shown, opens the dialog
    // and completes when it closes.
    static QCoro::Task<void> show(QWidget *anchor, const StreamViewContext &context, QString initialText);
    // show() without waiting.
    static void open(QWidget *anchor, const StreamViewContext &context, const QString &initialText);

    StreamPinMessageDialog(const StreamViewContext &context, const QString &initialText, const StreamPinDraft &draft,
                           QWidget *parent = nullptr);
    ~StreamPinMessageDialog() override;

    void setRoute(LumoraDialogRoute *route);
    LumoraInput *input() const { return _input; }
    int durationSeconds() const { return _durationSeconds; }
    void setDurationSeconds(int seconds);
    const QString &errorText() const { return _error; }
    bool isPinned() const { return _pinned; }
    LumoraWorkspaceIconButton *clearButton() const { return _clear; }
    StreamPinDraft draft() const;

    // The Pin button and Enter.
    void pin();
    // Closes the dialog (Cancel).
    void cancel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> pinNow();
    void edited();
    void saveDraftSoon();
    void saveDraftNow();
    void setError(const QString &error);

    const StreamViewContext &_context;
    StreamPinDraftStore _store;
    LumoraInput *_input = nullptr;
    LumoraWorkspaceIconButton *_clear = nullptr;
    LumoraText *_errorLabel = nullptr;
    class QWidget *_pinButton = nullptr;
    QPointer<LumoraDialogRoute> _route;
    int _durationSeconds = 600;
    QString _error;
    bool _pinned = false;
    bool _pinning = false;
    std::unique_ptr<ScheduledTimer> _saveTimer;
};
