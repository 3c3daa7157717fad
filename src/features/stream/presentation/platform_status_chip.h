#pragma once

#include "core/platform/domain/platform_connection.h"
#include "ui/design_system/accessibility/lumora_accessible.h"

#include <QWidget>

#include <functional>
#include <optional>

class LumoraText;
class LumoraTween;
struct StreamWorkspaceContext;

// One platform's chip in the workspace header: logo, label, connection
// status and, when the connection reports it, the viewer count. An
// actionable status (not linked, ready, retry, error, offline) makes the
// chip a button. Assistive technology reads it as one element named by what
// it shows (platform, status, count), with its tooltip as the description: a
// button while its status is actionable, else a text.
class PlatformStatusChip final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT
public:
    PlatformStatusChip(const StreamWorkspaceContext &context, StreamPlatform platform,
                       std::function<void()> onPressed, QWidget *parent = nullptr);

    StreamPlatform platform() const { return _platform; }
    void setConnection(const std::optional<PlatformConnection> &connection);
    PlatformConnectionStatus status() const { return _status; }
    bool isActionable() const;
    QString statusText() const;
    // The label's and the count's opacity drawn now (1 once a change has faded in).
    qreal statusOpacity() const;
    qreal countOpacity() const;
    // Empty when no count is shown.
    QString viewerCountText() const;
    bool isHovered() const { return _hovered; }
    QColor backgroundColor() const;
    // The width the chip moves to (it glides there over 260 ms).
    int targetWidth() const { return _toWidth; }

    LumoraAccessibleFacts accessibleFacts() const override;
    void accessiblePress(int item) override;

signals:
    void pressed();

protected:
    bool event(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void glideToNaturalWidth();
    void fadeIn(LumoraTween *fade);

    const StreamWorkspaceContext &_context;
    StreamPlatform _platform;
    std::function<void()> _onPressed;
    PlatformConnectionStatus _status = PlatformConnectionStatus::unlinked;
    // What the chip shows of its connection, as last applied: the header
    // hands every chip its connection on each change of the workspace.
    struct Shown {
        PlatformConnectionStatus status;
        bool viewerCountAvailable;
        qint64 viewerCount;
        bool operator==(const Shown &) const = default;
    };
    std::optional<Shown> _shown;
    bool _hovered = false;
    LumoraText *_statusLabel = nullptr;
    LumoraText *_count = nullptr;
    QWidget *_countHolder = nullptr;
    LumoraTween *_widthTween = nullptr;
    LumoraTween *_hoverTween = nullptr;
    // The label and the count fade in anew (180 ms) whenever their text changes.
    LumoraTween *_statusFade = nullptr;
    LumoraTween *_countFade = nullptr;
    int _fromWidth = 0;
    int _toWidth = 0;
};
