#pragma once

#include <QWidget>

class DebugSelectableText;
class LumoraStatusDot;
class LumoraText;
class StreamPlaygroundController;
struct StreamPlaygroundViewContext;

// The playground's session: whether one is active, its id, and how many
// sessions, events and overrides the playground knows.
class StreamSessionCard final : public QWidget {
    Q_OBJECT

public:
    StreamSessionCard(const StreamPlaygroundViewContext &context, QWidget *parent = nullptr);

    void refresh(const StreamPlaygroundController &controller);
    QString title() const;
    QString sessionLine() const;
    QString countsLine() const;

private:
    const StreamPlaygroundViewContext &_context;
    LumoraStatusDot *_dot;
    LumoraText *_title;
    DebugSelectableText *_session;
    LumoraText *_counts;
};
