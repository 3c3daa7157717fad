#pragma once

#include "features/tts/domain/tts_snapshot.h"

#include <QWidget>

#include <functional>

class LumoraText;
class LumoraWorkspaceToggle;
class Translator;
struct StreamViewContext;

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
    LumoraWorkspaceToggle *toggle() const { return _toggle; }
    // The streamer switched speech.
    void switchSpeech(bool enabled);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const StreamViewContext &_context;
    std::function<void()> _openSpeechSettings;
    bool _compact;
    LumoraText *_label;
    LumoraWorkspaceToggle *_toggle;
};
