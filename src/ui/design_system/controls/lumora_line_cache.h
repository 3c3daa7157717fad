#pragma once

#include <QCache>
#include <QFont>
#include <QStaticText>
#include <QString>

// Single lines of text laid out once for a font and shared by every text of
// a window that shows them. A live list's row shows the next entry in a row
// built for another, so its texts are laid out anew with each entry; most
// of what they show (a viewer's name: most viewers write many times) was
// laid out a moment ago for another row. The lines used last are kept, up
// to a number of lines.
class LumoraLineCache final {
public:
    // A line as drawn: `text` starts `lead` pixels into the line, which is
    // `advance` wide.
    struct Line {
        QStaticText text;
        qreal lead = 0;
        qreal advance = 0;
    };

    static constexpr int defaultCapacity = 512;
    explicit LumoraLineCache(int capacity = defaultCapacity);

    // `text` on one line in `font`, laid out now or earlier.
    Line line(const QString &text, const QFont &font);
    int size() const { return static_cast<int>(_lines.size()); }

private:
    struct Key {
        QString text;
        QFont font;
        bool operator==(const Key &other) const { return text == other.text && font == other.font; }
    };
    friend size_t qHash(const Key &key, size_t seed = 0) { return qHashMulti(seed, key.text, key.font); }

    QCache<Key, Line> _lines;
};
