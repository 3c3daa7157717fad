#pragma once

#include "core/events/domain/session_event_statistics.h"
#include "core/sessions/domain/lumora_session.h"
#include "features/history/presentation/history_dialog_context.h"

#include <QWidget>

#include <functional>

class HistoryHeaderStrip;
class HistoryMetricsGrid;
class HistoryPanel;
class LumoraButton;
class LumoraChip;
class LumoraText;

// One stored session in the list: platforms, date, time range and length
// (and LIVE while open), six counters, the attached streams and totals,
// Resume on the newest ended session, and Open details. A click anywhere
// opens the detail.
class HistorySessionCard final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        LumoraSession session;
        SessionEventStatistics statistics;
        bool canResume = false;
        bool isResuming = false;
        std::function<void()> onOpen;
        std::function<void()> onResume;
    };

    HistorySessionCard(const HistoryDialogContext &context, Inputs inputs, QWidget *parent = nullptr);

    const LumoraSession &session() const { return _inputs.session; }
    LumoraButton *resumeButton() const { return _resume; }
    LumoraButton *openButton() const { return _open; }
    HistoryMetricsGrid *metrics() const { return _metrics; }
    HistoryPanel *panel() const { return _panel; }
    QList<LumoraChip *> footerChips() const { return _footerChips; }
    // The header's texts in order (date, range, duration).
    QStringList headerTexts() const { return _headerTexts; }
    // The strip that holds the platforms, those texts and LIVE.
    HistoryHeaderStrip *headerStrip() const { return _headerStrip; }
    QList<LumoraText *> headerTextViews() const { return _headerTextViews; }
    LumoraChip *liveChip() const { return _liveChip; }
    int platformIconCount() const { return _platformIcons; }
    bool showsLive() const { return _live; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    const HistoryDialogContext &_context;
    Inputs _inputs;
    HistoryPanel *_panel = nullptr;
    HistoryMetricsGrid *_metrics = nullptr;
    LumoraButton *_resume = nullptr;
    LumoraButton *_open = nullptr;
    QWidget *_footer = nullptr;
    class QBoxLayout *_footerRow = nullptr;
    QList<LumoraChip *> _footerChips;
    QStringList _headerTexts;
    HistoryHeaderStrip *_headerStrip = nullptr;
    QList<LumoraText *> _headerTextViews;
    LumoraChip *_liveChip = nullptr;
    int _platformIcons = 0;
    bool _live = false;
};
