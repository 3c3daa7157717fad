#include "ui/design_system/controls/lumora_line_cache.h"

#include "ui/design_system/controls/lumora_text.h"

#include <optional>
#include <utility>

namespace {

bool opensDirectionIsolate(QChar c)
{
    return c == QChar(0x2066) || c == QChar(0x2067) || c == QChar(0x2068);
}

// The inside of a text that is one left-to-right directional isolate from
// its first character to its last: a viewer's name set apart, shown on its
// own. The marks are in no font, so Qt's font fallback looks through every
// family for each of them, which doubled the cost of laying out a chat
// row's name. Laid out left to right without them, the inside draws the
// same glyphs, moved by the room the opening mark takes (its letter
// spacing), and the line keeps the room of both marks. A right-to-left
// inside, white space at an end (which the isolate places otherwise) and a
// spacing given as a share keep the whole text.
struct IsolateInside {
    QString text;
    qreal markAdvance = 0;
};

std::optional<IsolateInside> leftToRightIsolateInside(const QString &text, const QFont &font)
{
    const qsizetype size = text.size();
    if (size < 3 || !opensDirectionIsolate(text.front()) || text.front() == QChar(0x2067) ||
        text.back() != QChar(0x2069))
        return std::nullopt;
    qreal markAdvance = 0;
    if (font.letterSpacingType() == QFont::AbsoluteSpacing)
        markAdvance = font.letterSpacing();
    else if (font.letterSpacing() != 100)
        return std::nullopt;
    // The first character's isolate must close only at the last.
    int open = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (opensDirectionIsolate(c)) {
            ++open;
        } else if (c == QChar(0x2069)) {
            --open;
            if (open == 0 && i != size - 1)
                return std::nullopt;
        }
    }
    if (open != 0)
        return std::nullopt;
    QString inside = text.mid(1, size - 2);
    if (inside.front().isSpace() || inside.back().isSpace())
        return std::nullopt;
    // A first-strong isolate takes the direction of its first strong
    // character, as a text on its own does.
    if (text.front() == QChar(0x2068) && inside.isRightToLeft())
        return std::nullopt;
    return IsolateInside{std::move(inside), markAdvance};
}

} // namespace

LumoraLineCache::LumoraLineCache(int capacity) : _lines(capacity) {}

LumoraLineCache::Line LumoraLineCache::line(const QString &text, const QFont &font)
{
    Key key{text, font};
    if (const Line *kept = _lines.object(key))
        return *kept;
    auto line = std::make_unique<Line>();
    if (const auto inside = leftToRightIsolateInside(text, font)) {
        line->text = lumoraPreparedLine(inside->text, font, Qt::LeftToRight);
        line->lead = inside->markAdvance;
        line->advance = line->text.size().width() + 2 * inside->markAdvance;
    } else {
        line->text = lumoraPreparedLine(text, font);
        line->advance = line->text.size().width();
    }
    const Line copy = *line;
    _lines.insert(std::move(key), line.release());
    return copy;
}
