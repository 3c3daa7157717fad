#pragma once

#include <QWidget>

struct StreamPlaygroundViewContext;

// What the timeline shows before the first event: the core waits for one.
class StreamEmptyTimeline final : public QWidget {
    Q_OBJECT

public:
    explicit StreamEmptyTimeline(const StreamPlaygroundViewContext &context, QWidget *parent = nullptr);
};
