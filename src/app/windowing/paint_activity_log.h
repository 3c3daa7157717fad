#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class Clock;
class ScheduledTimer;

// For measuring the program from outside (scripts/bench-program.sh): counts
// the frames each window presents and, when asked, the paint events each
// kind of widget receives, and rewrites the running totals into a file once
// a second as one JSON object:
// {"frames": {"<window title>": n}, "paints": {"<class>": n}}.
// The program keeps one only when the LUMORA_PAINT_LOG variable names the
// file, and counts paints by kind only when LUMORA_PAINT_LOG_WIDGETS is "1".
class PaintActivityLog final : public QObject {
    Q_OBJECT

public:
    static constexpr const char *fileVariable = "LUMORA_PAINT_LOG";
    static constexpr const char *widgetsVariable = "LUMORA_PAINT_LOG_WIDGETS";

    enum class Counting {
        // Only the windows are watched: the measured program pays for a
        // look at their own events, nothing more.
        Frames,
        // Every event of the application passes the log: a measurable cost
        // of its own while chat flows (a few percent of the program's work).
        FramesAndPaints,
    };

    // Watches the windows (and with FramesAndPaints every widget) of the
    // application from now on. A window opened later is watched from the
    // next write on.
    PaintActivityLog(QString path, Clock &clock, Counting counting = Counting::Frames);
    ~PaintActivityLog() override;

    // Watches the windows opened since and writes the totals; false when the
    // file cannot be written.
    bool write();

    int framesOf(const QString &windowTitle) const { return _frames.value(windowTitle); }
    int paintsOf(const QString &className) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindows();
    bool writeTotals() const;

    QString _path;
    Counting _counting;
    QSet<QObject *> _watchedWindows;
    QHash<QString, int> _frames;
    // By class, named only when written: the filter sees every paint.
    QHash<const QMetaObject *, int> _paints;
    std::unique_ptr<ScheduledTimer> _writer;
};
