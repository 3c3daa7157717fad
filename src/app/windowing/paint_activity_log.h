#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class Clock;
class ScheduledTimer;

// For measuring the program from outside (scripts/bench-program.sh): counts
// the frames each window presents and the paint events each kind of widget
// receives, and rewrites the running totals into a file once a second as
// one JSON object: {"frames": {"<window title>": n}, "paints": {"<class>": n}}.
// The program keeps one only when the LUMORA_PAINT_LOG variable names the file.
class PaintActivityLog final : public QObject {
    Q_OBJECT

public:
    static constexpr const char *fileVariable = "LUMORA_PAINT_LOG";

    // Watches every widget of the application from now on.
    PaintActivityLog(QString path, Clock &clock);
    ~PaintActivityLog() override;

    // The totals written to the file; false when it cannot be written.
    bool write() const;

    int framesOf(const QString &windowTitle) const { return _frames.value(windowTitle); }
    int paintsOf(const QString &className) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString _path;
    QHash<QString, int> _frames;
    // By class, named only when written: the filter sees every paint.
    QHash<const QMetaObject *, int> _paints;
    std::unique_ptr<ScheduledTimer> _writer;
};
