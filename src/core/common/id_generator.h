#pragma once

#include <QString>
#include <QtGlobal>

class Clock;

// A source of identifiers.
class IdGenerator {
public:
    virtual ~IdGenerator() = default;
    virtual QString next(const QString &prefix) = 0;
};

// Identifiers "<prefix>-<wall-clock microseconds>-<counter>". The counter
// starts at 0 and is incremented before use, so the first identifier ends in
// "-1" and two identifiers of one generator never repeat, even within one
// microsecond. Prefixes in use: "event", "session", "platform-stream", "pin",
// "marker", "widget", "widget_media".
class MonotonicIdGenerator final : public IdGenerator {
public:
    explicit MonotonicIdGenerator(const Clock &clock);

    QString next(const QString &prefix) override;

private:
    const Clock &_clock;
    qint64 _counter = 0;
};
