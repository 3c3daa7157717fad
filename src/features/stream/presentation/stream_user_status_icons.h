#pragma once

#include "features/stream/domain/stream_viewer_status.h"

#include <QWidget>

struct StreamViewContext;

// The status icons of a chat row's header, 4 px apart; no icon at all gives
// an empty box of size zero.
class StreamUserStatusIcons final : public QWidget {
    Q_OBJECT

public:
    StreamUserStatusIcons(const StreamViewContext &context, const StreamViewerStatusFlags &flags,
                          QWidget *parent = nullptr);

    const QList<StreamStatusIndicator> &indicators() const { return _indicators; }

private:
    QList<StreamStatusIndicator> _indicators;
};
