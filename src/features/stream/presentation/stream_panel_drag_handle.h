#pragma once

#include "features/stream/domain/stream_workspace_panel.h"
#include "ui/design_system/accessibility/lumora_accessible.h"

#include <QWidget>

#include <optional>

class QMimeData;
struct StreamWorkspaceContext;

// The grip at the start of a side panel's header: dragging it carries the
// panel to another panel's slot. The drag card with the panel's label
// follows the pointer; the grip stays, faded, while the drag runs.
// Assistive technology reads it as a grip named by its tooltip; it is moved
// by dragging only (there is no press that moves a panel).
class StreamPanelDragHandle final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT
public:
    static constexpr const char *mimeType = "application/x-lumora-workspace-panel";

    StreamPanelDragHandle(const StreamWorkspaceContext &context, StreamWorkspacePanel panel, QWidget *parent = nullptr);

    StreamWorkspacePanel panel() const { return _panel; }
    bool isDragging() const { return _dragging; }
    QSize sizeHint() const override { return QSize(24, 24); }
    // Takes the tooltip in the language now in force.
    void retranslate();

    LumoraAccessibleFacts accessibleFacts() const override;

    // What a drag of this panel carries, and how a drop target reads it.
    static QMimeData *mimeDataFor(StreamWorkspacePanel panel);
    static std::optional<StreamWorkspacePanel> panelOf(const QMimeData *data);
    // The card drawn under the pointer while dragging.
    QPixmap dragCard() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    const StreamWorkspaceContext &_context;
    StreamWorkspacePanel _panel;
    QPoint _pressAt;
    bool _pressed = false;
    bool _dragging = false;
};
