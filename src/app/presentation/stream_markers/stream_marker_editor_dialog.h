#pragma once

#include "core/common/utc_time.h"
#include "core/sessions/domain/lumora_session.h"
#include "features/history/presentation/history_dialog_context.h"
#include "features/stream_markers/domain/stream_marker.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class DesktopCoreFacade;
class LumoraButton;
class LumoraDialogRoute;
class LumoraSlider;
class LumoraText;
class LumoraTextField;
class QHBoxLayout;
class QStackedWidget;

// The body of the marker editor: the marked moment (the capture moved by
// up to ten minutes either way, in 5-second slider steps or by the step
// buttons), where it lands in each platform broadcast of the session, and
// an optional description. A new marker is stored for the given session;
// an existing one keeps its capture time and author.
class StreamMarkerEditorView final : public QWidget {
    Q_OBJECT

public:
    static constexpr double adjustmentLimitSeconds = 600;
    static constexpr double sliderStepSeconds = 5;

    StreamMarkerEditorView(const HistoryDialogContext &context, DesktopCoreFacade &core, UtcTime capturedAt,
                           QString sessionId, std::optional<StreamMarker> existing, QWidget *parent = nullptr);

    // The value as the slider and buttons left it, in seconds.
    double adjustmentValue() const { return _adjustmentValue; }
    // The value rounded to whole seconds (halves away from zero): what is
    // shown and stored.
    std::chrono::seconds adjustment() const;
    // Sets the value from the slider: the nearest multiple of 5 seconds.
    void slideTo(double seconds);
    // Adds to the value, kept within ±600 seconds.
    void step(double seconds);
    void resetToCapture();

    // Stores the marker; none (and the error line set) when the store refused.
    QCoro::Task<std::optional<StreamMarker>> save();

    bool isEditing() const { return _existing.has_value(); }
    UtcTime capturedAt() const { return _capturedAt; }
    bool isLoading() const { return _loading; }
    bool isSaving() const { return _saving; }
    bool canSave() const { return !_saving && _session.has_value(); }
    const QString &errorText() const { return _error; }
    LumoraSlider *slider() const { return _slider; }
    LumoraTextField *descriptionField() const { return _description; }
    // The card of the marked moment with its preview chips.
    QWidget *momentCard() const { return _momentCard; }
    LumoraText *markedClock() const { return _markedClock; }
    LumoraText *adjustmentBadge() const { return _badge; }
    LumoraText *noPreviewText() const { return _noPreview; }
    QList<QWidget *> previewChips() const { return _chips; }
    QList<LumoraButton *> stepButtons() const { return _steps; }

Q_SIGNALS:
    // Saving or the loaded session changed what the footer offers.
    void stateChanged();

private:
    QCoro::Task<void> loadSession();
    void setAdjustmentValue(double seconds);
    void refresh();
    void setError(const QString &error);

    const HistoryDialogContext &_context;
    QPointer<DesktopCoreFacade> _core;
    UtcTime _capturedAt;
    QString _sessionId;
    std::optional<StreamMarker> _existing;
    std::optional<LumoraSession> _session;
    double _adjustmentValue = 0;
    bool _loading = true;
    bool _saving = false;
    QString _error;

    QStackedWidget *_pages = nullptr;
    QWidget *_momentCard = nullptr;
    LumoraText *_markedClock = nullptr;
    LumoraText *_badge = nullptr;
    QWidget *_chipRow = nullptr;
    QList<QWidget *> _chips;
    LumoraText *_noPreview = nullptr;
    LumoraSlider *_slider = nullptr;
    QList<LumoraButton *> _steps;
    LumoraTextField *_description = nullptr;
    LumoraText *_errorLine = nullptr;
};

// The modal marker editor, for a new marker (the quick-marker hotkey and
// the markers list's add button) or an existing one.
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
