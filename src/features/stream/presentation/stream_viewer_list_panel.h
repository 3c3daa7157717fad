#pragma once

#include "ui/design_system/accessibility/lumora_accessible.h"

#include "core/events/domain/platform_user.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class LumoraTheme;
class QVBoxLayout;
class StreamSidePanelFrame;
struct StreamWorkspaceContext;

// One listed viewer of a side panel: the viewer, the count shown at the
// right (none for the live viewers) and the key that identifies its row.
struct StreamViewerListEntry {
    PlatformUser user;
    std::optional<qint64> count;
};

// The side panel layout the TikTok ranking panels and the live viewers
// panel share: the frame with the panel's icon and title, then the viewers
// as rows (avatar, resolved name, count block), separated by dividers
// indented past the avatar. A viewer with a platform user id opens the
// viewer settings when its row is pressed. The panel reads the facade
// again on every change it announces.
class StreamViewerListPanel : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString icon;
        std::function<QColor(const LumoraTheme &)> color;
        QString titleKey;
        QString emptyKey;
        bool fadeEmptyIcon = false;
    };

    ~StreamViewerListPanel() override;

    // Rows shown now, in order (for tests and the screenshots).
    int rowCount() const;
    bool isShowingEmpty() const;
    StreamSidePanelFrame *frame() const { return _frame; }

    // Reads the facade and redraws.
    void refresh();
    // Shows the panel's texts, and its rows', in the current language.
    void retranslate();
    // The width the panel needs for its own words (its header).
    int minimumContentWidth() const;

protected:
    StreamViewerListPanel(const StreamWorkspaceContext &context, QWidget *leading, Look look,
                          QWidget *parent = nullptr);
    virtual QList<StreamViewerListEntry> entries() const = 0;
    // Called on each refresh before the rows are built (the header's extras).
    virtual void refreshHeader() {}
    const StreamWorkspaceContext &context() const { return _context; }

private:
    QWidget *buildRow(const StreamViewerListEntry &entry);

    const StreamWorkspaceContext &_context;
    Look _look;
    StreamSidePanelFrame *_frame = nullptr;
    QWidget *_rows = nullptr;
    QVBoxLayout *_rowLayout = nullptr;
    int _rowCount = 0;
    bool _hasRows = false;
    QStringList _signature;
};

// A viewer's row; one that opens the viewer's settings is a button named by
// what it shows (the name, the count) to assistive technology, else a text.
class StreamViewerRowSurface final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT
public:
    explicit StreamViewerRowSurface(std::function<void()> onPressed, QWidget *parent = nullptr);
    bool isPressable() const { return static_cast<bool>(_onPressed); }

    LumoraAccessibleFacts accessibleFacts() const override;
    void accessiblePress(int item) override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> _onPressed;
};
