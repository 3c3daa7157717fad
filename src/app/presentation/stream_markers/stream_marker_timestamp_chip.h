#pragma once

#include "features/stream_markers/domain/stream_marker.h"
#include "ui/design_system/accessibility/lumora_accessible.h"

#include <QUrl>
#include <QWidget>

#include <optional>

class LumoraThemeScope;

// A marker's position in one platform broadcast: the platform's logo and
// the offset, on the platform's colour. A YouTube position with a video id
// is a link to the video at that second. Assistive technology reads a link
// (or a text) named by the platform and the offset.
class StreamMarkerTimestampChip final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT

public:
    // `linkTooltip` is used when the chip is a link; `asLink` off gives a
    // plain chip (the editor's preview).
    StreamMarkerTimestampChip(LumoraThemeScope &theme, const StreamMarkerPlatformTimestamp &timestamp, bool asLink,
                              const QString &linkTooltip, QWidget *parent = nullptr);

    // The watch address when the chip is a link.
    const std::optional<QUrl> &link() const { return _link; }
    const QString &offsetText() const { return _offsetText; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    LumoraAccessibleFacts accessibleFacts() const override;
    void accessiblePress(int item) override;

Q_SIGNALS:
    void linkActivated(const QUrl &url);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    LumoraThemeScope &_theme;
    StreamPlatform _platform;
    QString _offsetText;
    std::optional<QUrl> _link;
};
