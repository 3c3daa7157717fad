#pragma once

#include "core/platform/domain/platform_connection.h"

#include <QWidget>

#include <functional>

class LumoraIconButton;
class LumoraSpinner;
class LumoraStatusDot;
class LumoraText;
struct StreamPlaygroundViewContext;

// One fake platform: its dot, label, viewer count, status and live id, and a
// connect or disconnect button (a spinner while it dials).
class StreamPlatformCard final : public QWidget {
    Q_OBJECT

public:
    StreamPlatformCard(const StreamPlaygroundViewContext &context, std::function<void()> onToggle,
                       QWidget *parent = nullptr);

    void setConnection(const PlatformConnection &connection);
    LumoraIconButton *toggleButton() const { return _toggle; }
    LumoraSpinner *spinner() const { return _spinner; }
    QString statusLine() const;

private:
    // The status in the streamer's language.
    QString statusLabel(PlatformConnectionStatus status) const;

    const StreamPlaygroundViewContext &_context;
    LumoraStatusDot *_dot;
    LumoraText *_label;
    LumoraText *_viewers;
    LumoraText *_status;
    LumoraSpinner *_spinner;
    LumoraIconButton *_toggle;
    LumoraIconButton *_connectButton;
    LumoraIconButton *_disconnectButton;
};
