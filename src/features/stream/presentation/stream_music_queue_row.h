#pragma once

#include "core/common/json.h"
#include "core/events/domain/platform_user.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class LumoraActionMenuButton;
class LumoraTween;
class QBoxLayout;
class QPixmap;
class LumoraWorkspaceIconButton;
class MusicQueuePanelSource;
class ScheduledTimer;
class StreamSideBySide;
struct StreamWorkspaceContext;

// The four white bars over the artwork of the request now playing, moving
// on a 960 ms cycle while the badge is shown.
class StreamPlayingWaveBadge final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds cycle{960};

    explicit StreamPlayingWaveBadge(const StreamWorkspaceContext &context, QWidget *parent = nullptr);
    ~StreamPlayingWaveBadge() override;

    // Bar i's height at animation value t (0..1).
    static double barHeight(int bar, double t);
    bool isAnimating() const { return _ticker != nullptr; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    const StreamWorkspaceContext &_context;
    std::unique_ptr<ScheduledTimer> _ticker;
};

// One request of the music queue: artwork (the drag handle on queue rows),
// title and subtitle, the hover action, the track menu, the requester and
// the provider. Actions left empty are not offered.
class StreamMusicQueueRow final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> repeat;
        std::function<void()> remove;
        std::function<void()> skip;
    };

    StreamMusicQueueRow(const StreamWorkspaceContext &context, MusicQueuePanelSource &source, Json request,
                        bool nowPlaying, std::optional<qsizetype> queueIndex, Actions actions,
                        QWidget *parent = nullptr);

    // The narrowest row that shows a provider chip whole and, on a line of
    // its own when the two do not fit side by side, the chip of a requester
    // with an ordinary name (12 characters), in the theme's fonts.
    static int minimumWidth(const StreamWorkspaceContext &context);
    // Whether the provider chip stands below the requester's at this width.
    bool chipsStacked() const;
    // Whether the track menu stands above the hover action (a narrow row)
    // rather than after it.
    bool buttonsStacked() const;

    const Json &request() const { return _request; }
    std::optional<qsizetype> queueIndex() const { return _queueIndex; }
    QString titleText() const;
    QString subtitleText() const;
    bool isHovered() const { return _hovered; }
    bool isPlaying() const { return _playing; }
    std::optional<QUrl> externalUri() const { return _externalUri; }
    bool requesterOpensSettings() const { return _requester.has_value(); }
    QString requesterName() const { return _requesterName; }
    LumoraActionMenuButton *menuButton() const { return _menu; }
    LumoraWorkspaceIconButton *hoverActionButton() const { return _hoverAction; }
    // The hover button's opacity drawn now.
    qreal hoverActionOpacity() const;
    QWidget *artwork() const { return _artwork; }

    // Opens the row's external address with the default handler; a snack bar
    // says so when it cannot.
    void openExternal();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setHovered(bool hovered);
    void placeButtons();

    const StreamWorkspaceContext &_context;
    Json _request;
    bool _nowPlaying = false;
    std::optional<qsizetype> _queueIndex;
    bool _hovered = false;
    bool _playing = false;
    QString _title;
    QString _subtitle;
    std::optional<QUrl> _externalUri;
    std::optional<PlatformUser> _requester;
    QString _requesterName;
    QWidget *_artwork = nullptr;
    StreamSideBySide *_chips = nullptr;
    QBoxLayout *_buttons = nullptr;
    LumoraActionMenuButton *_menu = nullptr;
    LumoraWorkspaceIconButton *_hoverAction = nullptr;
    // The hover button fades in and out over 120 ms.
    LumoraTween *_hoverFade = nullptr;
};

// The MIME type of a queue row being dragged; its data is the row's index.
inline constexpr const char *streamMusicQueueRowMime = "application/x-lumora-music-queue-row";

// How much larger a queue row shows while it is dragged.
inline constexpr double streamMusicQueueDragScale = 1.012;
// The picture a dragged queue row leaves under the pointer: the row scaled
// by streamMusicQueueDragScale at 0.96 opacity.
QPixmap streamMusicQueueDragImage(const QPixmap &row);
