#pragma once

#include <QWidget>

#include <memory>

class LumoraText;
class ScheduledTimer;
struct StreamViewContext;

// The pinned text across the top of the chat with its countdown and an
// unpin button. It redraws the countdown every second while a message is
// pinned and no demo data is loaded; otherwise it draws nothing and runs no
// timer. sync() follows the controller (the timeline calls it on every
// change), restarting the one-second period.
class StreamPinnedMessageBanner final : public QWidget {
    Q_OBJECT

public:
    StreamPinnedMessageBanner(const StreamViewContext &context, QWidget *parent = nullptr);
    ~StreamPinnedMessageBanner() override;

    void sync();
    bool isTicking() const { return _timer != nullptr; }
    QString pinnedText() const;
    QString countdownText() const;
    const LumoraText *countdownView() const { return _countdown; }
    void unpin();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void tick();
    void showText();

    const StreamViewContext &_context;
    LumoraText *_text;
    LumoraText *_countdown;
    std::unique_ptr<ScheduledTimer> _timer;
};
