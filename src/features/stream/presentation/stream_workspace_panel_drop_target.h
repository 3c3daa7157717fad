#pragma once

#include "features/stream/domain/stream_workspace_panel.h"

#include <QWidget>

#include <functional>
#include <optional>

class LumoraThemeScope;
class LumoraTween;

// A side panel's slot as a target for panel drags. Where the pointer is
// inside the slot picks the zone (left and right edges, then top and
// bottom bands, else swap); an outline with a marker of the zone shows
// while a drag is over it. Dropping a panel on its own slot acts only for
// the left and right zones.
class StreamWorkspacePanelDropTarget final : public QWidget {
    Q_OBJECT
public:
    using DropCallback = std::function<void(StreamWorkspacePanel dragged, StreamPanelDropZone zone)>;

    StreamWorkspacePanelDropTarget(LumoraThemeScope &theme, StreamWorkspacePanel panel, QWidget *view,
                                   DropCallback onDrop, QWidget *parent = nullptr);

    StreamWorkspacePanel panel() const { return _panel; }
    QWidget *view() const { return _view; }
    std::optional<StreamPanelDropZone> hoveredZone() const { return _hovered; }
    // The overlay's opacity drawn now: it fades in and out over 120 ms.
    qreal feedbackOpacity() const;
    bool isFeedbackShown() const;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Feedback;
    void setHovered(std::optional<StreamPanelDropZone> zone);

    LumoraThemeScope &_theme;
    StreamWorkspacePanel _panel;
    QWidget *_view;
    DropCallback _onDrop;
    std::optional<StreamPanelDropZone> _hovered;
    Feedback *_feedback = nullptr;
    // The zone the overlay draws, kept while it fades out.
    std::optional<StreamPanelDropZone> _shownZone;
    LumoraTween *_fade = nullptr;
};
