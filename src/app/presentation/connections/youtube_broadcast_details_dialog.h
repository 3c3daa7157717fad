#pragma once

#include "ui/design_system/controls/lumora_chip.h"
#include "features/youtube/domain/youtube_records.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class LumoraDialogRoute;
class PlatformScreenFacade;
class QVBoxLayout;
struct ShellContext;

// The chooser's test for "the streamer must pick a broadcast": the connector
// waits for a choice, none is selected and more than one is offered.
bool youtubeNeedsBroadcastSelection(const PlatformScreenFacade &facade);

// The lifecycle pill of a broadcast: its label (a translated key, or the
// platform's own word for one the app does not know) and its tone.
struct YouTubeLifecycleLabel {
    QString text;
    LumoraChipTone tone = LumoraChipTone::neutral;
};
YouTubeLifecycleLabel youtubeLifecycleLabel(const ShellContext &context, const std::optional<QString> &lifeCycleStatus);
// "Scheduled: Jan 5, 2026 8:30 PM" in local time (scheduled, else started,
// else created), or none for a broadcast without any time.
std::optional<QString> youtubeBroadcastTimeLine(const ShellContext &context, const YouTubeLiveBroadcast &broadcast);

// One broadcast in the dialog: title, pills, time and its Select button (or
// the "current" pill).
class YouTubeBroadcastOptionTile final : public QWidget {
    Q_OBJECT

public:
    YouTubeBroadcastOptionTile(const ShellContext &context, const YouTubeLiveBroadcast &broadcast, bool current,
                               bool busy, std::function<void()> onSelect, QWidget *parent = nullptr);
    const QString &broadcastId() const { return _broadcastId; }
    bool isCurrent() const { return _current; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const ShellContext &_context;
    QString _broadcastId;
    bool _current;
};

// The YouTube details and broadcast chooser. Its content redraws on every
// change of the facade; it closes by its close button, by dismissal, or
// after a selection that took.
class YouTubeBroadcastDetailsDialog {
public:
    static LumoraDialogRoute *open(QWidget *context, const ShellContext &shell, PlatformScreenFacade &facade,
                                   bool selectionMode);
    // Completes when the dialog has closed.
    static QCoro::Task<void> show(QWidget *context, const ShellContext &shell, PlatformScreenFacade &facade,
                                  bool selectionMode);
};

// The dialog's body (exposed for tests).
class YouTubeBroadcastDetailsContent final : public QWidget {
    Q_OBJECT

public:
    YouTubeBroadcastDetailsContent(const ShellContext &context, PlatformScreenFacade &facade, bool selectionMode,
                                   QWidget *parent = nullptr);
    void setRoute(LumoraDialogRoute *route) { _route = route; }
    void rebuild();
    QList<YouTubeBroadcastOptionTile *> tiles() const;
    // Switches to that broadcast; closes the dialog once it took.
    QCoro::Task<void> select(QString broadcastId);

private:
    const ShellContext &_context;
    PlatformScreenFacade &_facade;
    bool _selectionMode;
    QPointer<LumoraDialogRoute> _route;
    QPointer<QWidget> _inside;
    QVBoxLayout *_layout;
};
