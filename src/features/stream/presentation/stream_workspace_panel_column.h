#pragma once

#include "features/stream/domain/stream_panel_column_split.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class StreamResizeDivider;
struct StreamWorkspaceContext;

// One side column of the workspace: its top and bottom panel slots, or the
// one slot that is visible filling the column. With two slots the split
// between them is dragged on a strip; it snaps to the other column's split
// within 8 px and is stored once, when the drag ends.
class StreamWorkspacePanelColumn final : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QWidget *topSlot = nullptr;    // null when the top panel is hidden
        QWidget *bottomSlot = nullptr; // null when the bottom panel is hidden
        std::optional<double> storedTopHeight;
        bool otherHasTwoPanels = false;
        std::optional<double> otherStoredTopHeight;
        std::function<void(double)> topHeightChanged;
    };

    StreamWorkspacePanelColumn(const StreamWorkspaceContext &context, Config config, QWidget *parent = nullptr);

    // New stored heights from the settings; the current split follows them
    // unless a drag runs.
    void setStoredHeights(std::optional<double> storedTopHeight, bool otherHasTwoPanels,
                          std::optional<double> otherStoredTopHeight);

    bool hasTwoPanels() const { return _config.topSlot && _config.bottomSlot; }
    StreamPanelColumnSplit::Heights heights() const;
    StreamResizeDivider *splitStrip() const { return _strip; }
    QWidget *topSlot() const { return _config.topSlot; }
    QWidget *bottomSlot() const { return _config.bottomSlot; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    const StreamWorkspaceContext &_context;
    Config _config;
    StreamPanelColumnSplit _split;
    StreamResizeDivider *_strip = nullptr;
};
