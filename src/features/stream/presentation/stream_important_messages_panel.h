#pragma once

#include "core/events/domain/unified_event.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class LumoraWorkspaceCountBadge;
class StreamSidePanelFrame;
struct StreamViewContext;
struct StreamWorkspaceContext;

// One message of the important list; equal by id and revision so that a
// fresher copy of the same message redraws its row.
struct StreamImportantMessageItem {
    QString id;
    quint64 revision = 0;
    std::shared_ptr<const UnifiedEvent> event;
    bool operator==(const StreamImportantMessageItem &other) const
    {
        return id == other.id && revision == other.revision;
    }
};

// The chat messages marked Important, beside the chat: the same rows as the
// timeline, the earliest marked at the bottom and later ones stacked above.
// Single marks and unmarks animate; a change of order starts the list
// afresh. It follows the facade while it exists.
class StreamImportantMessagesPanel final : public QWidget {
    Q_OBJECT
public:
    // Builds the timeline row of a message in the important panel (the chat
    // rows' builder); without one the panel draws a plain row.
    using RowBuilder = std::function<QWidget *(const UnifiedEvent &event)>;
    // The timeline's rows as the important panel shows them: the viewer
    // resolved by the controller, the row's actions those of the panel
    // (pin, remove from Important).
    static RowBuilder timelineRows(const StreamViewContext &context);

    StreamImportantMessagesPanel(const StreamWorkspaceContext &context, RowBuilder rowBuilder = {},
                                 QWidget *parent = nullptr);
    ~StreamImportantMessagesPanel() override;

    const QList<UnifiedEvent> &shownMessages() const { return _shown; }
    // Replaced whenever the list view starts afresh.
    int listGeneration() const { return _listGeneration; }
    bool isShowingEmpty() const;

private:
    QList<UnifiedEvent> eventsFromFacade() const;
    void synchronize(const QList<UnifiedEvent> &incoming);
    void replaceList();
    void showItems();
    QWidget *buildRow(const UnifiedEvent &event) const;

    const StreamWorkspaceContext &_context;
    RowBuilder _rowBuilder;
    QList<UnifiedEvent> _shown;
    quint64 _revision = 0;
    int _listGeneration = 0;
    StreamSidePanelFrame *_frame = nullptr;
    LumoraWorkspaceCountBadge *_count = nullptr;
    QWidget *_listHost = nullptr;
    QPointer<QWidget> _list;
};
