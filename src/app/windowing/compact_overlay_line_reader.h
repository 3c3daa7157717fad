#pragma once

#include "core/common/json.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Splits the overlay link's byte stream into text lines: at LF, CR LF or a
// lone CR, each line strict UTF-8 (a malformed byte is an error of the
// stream, never a replacement character). A line longer than the limit is
// also an error, so a peer cannot make the reader buffer without end. After
// an error the reader takes nothing more.
class CompactOverlayLineReader {
public:
    explicit CompactOverlayLineReader(qsizetype maximumLineBytes);

    // The lines completed by these bytes, in order. Lines completed before
    // an error in the same chunk are still given.
    QList<QString> feed(const QByteArray &bytes);
    // The end of the stream: a last line without a line end, if any.
    QList<QString> finish();

    const std::optional<QString> &error() const { return _error; }

private:
    void completeLine(QList<QString> &lines);

    qsizetype _maximum;
    QByteArray _pending;
    bool _afterCr = false;
    std::optional<QString> _error;
};

// One message of the link: compact JSON and a line feed.
QByteArray compactOverlayLine(const Json &message);
