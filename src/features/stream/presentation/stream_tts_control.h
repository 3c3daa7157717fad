#pragma once

#include "ui/design_system/controls/lumora_control.h"
#include "features/tts/domain/tts_snapshot.h"

#include <QWidget>

#include <functional>

class LumoraText;
class LumoraWorkspaceToggle;
class Translator;
struct StreamViewContext;

// The speech queue counter of the chat header: a pressable control of the
// kit that shows its text as a label does and is named after it.
class StreamTtsQueueCounter final : public LumoraControl {
    Q_OBJECT

public:
    explicit StreamTtsQueueCounter(LumoraThemeScope &theme, QWidget *parent = nullptr);

    LumoraText *label() const { return _label; }
    void setText(const QString &text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked();

protected:
    void activate() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    LumoraText *_label;
};

// The speech control of the chat header: the live queue counter (a tap opens
// the speech queue) and the chat speech switch. The first switching on ever
// opens the speech settings instead and leaves speech off.
class StreamTtsControl final : public QWidget {
    Q_OBJECT

public:
    struct QueueCounts {
        int queued = 0;
        int handled = 0;
        int received = 0;
        bool operator==(const QueueCounts &) const = default;
    };
    static QueueCounts queueCounts(const TtsSnapshot &snapshot);
    // "ui.ttsQueueProgress" with the counts while enabled, "ui.tts_eacaf3" otherwise.
    static QString queueLabel(const TtsSnapshot &snapshot, const Translator &texts);

    StreamTtsControl(const StreamViewContext &context, std::function<void()> openSpeechSettings, bool compact,
                     QWidget *parent = nullptr);

    // Shows the controller's current snapshot.
    void sync();
    void setCompact(bool compact);
    QString labelText() const;
    StreamTtsQueueCounter *queueCounter() const { return _counter; }
    LumoraWorkspaceToggle *toggle() const { return _toggle; }
    // The streamer switched speech.
    void switchSpeech(bool enabled);

private:
    const StreamViewContext &_context;
    std::function<void()> _openSpeechSettings;
    bool _compact;
    StreamTtsQueueCounter *_counter;
    LumoraWorkspaceToggle *_toggle;
};
