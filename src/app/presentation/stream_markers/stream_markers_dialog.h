#pragma once

#include "features/history/presentation/history_dialog_context.h"
#include "features/stream_markers/domain/stream_marker.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class DesktopCoreFacade;
class LumoraButton;
class LumoraDialogRoute;
class LumoraText;
class QVBoxLayout;

// The body of the markers dialog: a session's markers by marked time, each
// with its time, description and author, an edit and a delete button. It
// reads the list from the core when opened and after every change made
// here; a delete is asked first.
class StreamMarkersView final : public QWidget {
    Q_OBJECT

public:
    StreamMarkersView(const HistoryDialogContext &context, DesktopCoreFacade &core, QString sessionId,
                      QWidget *parent = nullptr);

    QCoro::Task<void> reload();
    QCoro::Task<void> deleteMarker(StreamMarker marker);
    QCoro::Task<void> editMarker(StreamMarker marker);

    const QList<StreamMarker> &markers() const { return _markers; }
    bool isLoading() const { return _loading; }
    const QString &errorText() const { return _error; }
    // The text lines of each row: time, description, author.
    QList<QStringList> rowTexts() const { return _rowTexts; }
    QList<LumoraButton *> deleteButtons() const { return _deleteButtons; }
    QList<LumoraButton *> editButtons() const { return _editButtons; }
    LumoraText *emptyText() const { return _empty; }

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
    QList<LumoraButton *> _deleteButtons;
    QList<LumoraButton *> _editButtons;
    QList<QWidget *> _rows;
    QVBoxLayout *_list = nullptr;
    LumoraText *_empty = nullptr;
    LumoraText *_errorLine = nullptr;
    QString _error;
    bool _loading = false;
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
