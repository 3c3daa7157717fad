#pragma once

#include <QWidget>

class LumoraText;
struct StreamPlaygroundViewContext;

// What the timeline shows before the first event: the core waits for one.
class StreamEmptyTimeline final : public QWidget {
    Q_OBJECT

public:
    explicit StreamEmptyTimeline(const StreamPlaygroundViewContext &context, QWidget *parent = nullptr);

    // The hint matches the platforms: connect one, or, with one connected,
    // send a test event.
    void setAnyConnected(bool connected);
    QString hintText() const;

private:
    const StreamPlaygroundViewContext &_context;
    LumoraText *_hint;
};
