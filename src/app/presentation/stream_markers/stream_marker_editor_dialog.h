#pragma once

#include "core/common/utc_time.h"
#include "features/history/presentation/history_dialog_context.h"
#include "features/stream_markers/domain/stream_marker.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class DesktopCoreFacade;
class LumoraButton;
class LumoraDialogRoute;
class LumoraText;
class LumoraTextField;

// The body of the marker editor: the capture time, the adjustment in whole
// seconds (negative reaches back before the capture) with the marked time
// it gives, and the description. A new marker is stored for the given
// session; an existing one keeps its capture time and author.
class StreamMarkerEditorView final : public QWidget {
    Q_OBJECT

public:
    StreamMarkerEditorView(const HistoryDialogContext &context, DesktopCoreFacade &core, UtcTime capturedAt,
                           QString sessionId, std::optional<StreamMarker> existing, QWidget *parent = nullptr);

    // The adjustment as typed; none when it is not a whole number of seconds.
    std::optional<std::chrono::seconds> adjustment() const;
    // Stores the marker; none (and the error line set) when the adjustment
    // is not valid or the store refused. One save runs at a time.
    QCoro::Task<std::optional<StreamMarker>> save();

    bool isSaving() const { return _saving; }
    const QString &errorText() const { return _error; }
    LumoraTextField *adjustmentField() const { return _adjustment; }
    LumoraTextField *descriptionField() const { return _description; }
    LumoraText *capturedLine() const { return _captured; }
    LumoraText *markedLine() const { return _marked; }

    // "HH:mm:ss" in local time.
    static QString clockText(UtcTime time);

Q_SIGNALS:
    void savingChanged(bool saving);

private:
    void showMarkedTime();
    void setError(const QString &error);

    const HistoryDialogContext &_context;
    QPointer<DesktopCoreFacade> _core;
    UtcTime _capturedAt;
    QString _sessionId;
    std::optional<StreamMarker> _existing;
    LumoraText *_captured = nullptr;
    LumoraText *_marked = nullptr;
    LumoraText *_errorLine = nullptr;
    LumoraTextField *_adjustment = nullptr;
    LumoraTextField *_description = nullptr;
    QString _error;
    bool _saving = false;
};

// The modal marker editor, for a new marker (the quick-marker hotkey) or an
// existing one (the markers list).
class StreamMarkerEditorDialog {
public:
    struct Parts {
        QPointer<LumoraDialogRoute> route;
        QPointer<StreamMarkerEditorView> view;
        QPointer<LumoraButton> save;
        QPointer<LumoraButton> cancel;
        // The stored marker once saved; shared with the dialog's buttons.
        std::shared_ptr<std::optional<StreamMarker>> saved;
    };

    static Parts open(QWidget *context, const HistoryDialogContext &dialog, DesktopCoreFacade &core,
                      UtcTime capturedAt, QString sessionId, std::optional<StreamMarker> existing = std::nullopt);
    // Opens it and completes when it closes, with the saved marker or none.
    static QCoro::Task<std::optional<StreamMarker>> show(QWidget *context, const HistoryDialogContext &dialog,
                                                         DesktopCoreFacade &core, UtcTime capturedAt,
                                                         QString sessionId,
                                                         std::optional<StreamMarker> existing = std::nullopt);
};
