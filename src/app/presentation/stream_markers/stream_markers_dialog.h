#pragma once

#include "features/history/presentation/history_dialog_context.h"
#include "features/stream_markers/domain/stream_marker.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class DesktopCoreFacade;
class LumoraButton;
class LumoraIconButton;
class LumoraIconTile;
class StreamMarkerTimestampChip;
class LumoraDialogRoute;
class LumoraText;
class QVBoxLayout;

// The body of the markers dialog: a session's markers by marked time, each
// with its position, description, marked time and adjustment, author and
// its place in every platform broadcast (a YouTube place links to the
// video at that second), an edit and a delete button. It reads the list
// from the core when opened and after every change made here; a delete is
// asked first. Markers can be added while the session is the live one.
class StreamMarkersView final : public QWidget {
    Q_OBJECT

public:
    // A row shows this many lines of a description at most.
    static constexpr int descriptionLines = 2;

    StreamMarkersView(const HistoryDialogContext &context, DesktopCoreFacade &core, QString sessionId,
                      QWidget *parent = nullptr);

    // Opens a link with the system's handler; false when nothing opened it.
    using UrlOpener = std::function<bool(const QUrl &)>;

    QCoro::Task<void> reload();
    QCoro::Task<void> deleteMarker(StreamMarker marker);
    QCoro::Task<void> editMarker(StreamMarker marker);
    QCoro::Task<void> addMarker();
    // Hands a watch link to the opener; only web addresses are opened.
    void openLink(const QUrl &url);
    void setUrlOpener(UrlOpener opener) { _openUrl = std::move(opener); }

    // The live session is this one and no demo data is shown.
    bool canAdd() const;

    const QList<StreamMarker> &markers() const { return _markers; }
    bool isLoading() const { return _loading; }
    const QString &errorText() const { return _error; }
    // The text lines of each row: time, description, author.
    QList<QStringList> rowTexts() const { return _rowTexts; }
    QList<LumoraIconButton *> deleteButtons() const { return _deleteButtons; }
    QList<LumoraIconButton *> editButtons() const { return _editButtons; }
    // Each row's description (or "Untitled moment") as drawn.
    QList<LumoraText *> descriptionTexts() const { return _descriptions; }
    LumoraIconTile *emptyIcon() const { return _emptyIcon; }
    LumoraText *emptyText() const { return _empty; }
    LumoraText *emptyHint() const { return _emptyHint; }
    // The header's count and add button (the dialog shows them at its right).
    QWidget *headerTrailing() const { return _trailing; }
    LumoraText *countText() const { return _count; }
    LumoraButton *addButton() const { return _add; }
    QList<QList<StreamMarkerTimestampChip *>> chips() const { return _chips; }

Q_SIGNALS:
    void loaded();

private:
    void rebuild();
    void setError(const QString &error);

    const HistoryDialogContext &_context;
    QPointer<DesktopCoreFacade> _core;
    QString _sessionId;
    QList<StreamMarker> _markers;
    QList<QStringList> _rowTexts;
    QList<LumoraIconButton *> _deleteButtons;
    QList<LumoraIconButton *> _editButtons;
    QList<LumoraText *> _descriptions;
    QList<QList<StreamMarkerTimestampChip *>> _chips;
    QWidget *_trailing = nullptr;
    LumoraText *_count = nullptr;
    LumoraButton *_add = nullptr;
    LumoraText *_emptyHint = nullptr;
    LumoraIconTile *_emptyIcon = nullptr;
    QWidget *_spinner = nullptr;
    UrlOpener _openUrl;
    QList<QWidget *> _rows;
    QVBoxLayout *_list = nullptr;
    LumoraText *_empty = nullptr;
    LumoraText *_errorLine = nullptr;
    QString _error;
    bool _loading = false;
    // canAdd() as the last rebuild showed it.
    bool _shownAddable = false;
    quint64 _loadGeneration = 0;
};

// The modal list of a session's stream markers (the Tools menu's
// timestamps entry).
class StreamMarkersDialog {
public:
    struct Parts {
        QPointer<LumoraDialogRoute> route;
        QPointer<StreamMarkersView> view;
        QPointer<LumoraButton> close;
    };

    static Parts open(QWidget *context, const HistoryDialogContext &dialog, DesktopCoreFacade &core,
                      QString sessionId);
    // Opens it and completes when it closes.
    static QCoro::Task<void> show(QWidget *context, const HistoryDialogContext &dialog, DesktopCoreFacade &core,
                                  QString sessionId);
};
