/*
 * Prepares names and other outside text for display on one line. The one-name viewerNameText()
 * first flattens line breaks with oneLineText(), then wraps the result in a direction isolate. The
 * two-name form builds on it, and withoutViewerNameIsolates() strips the marks again for copying.
 */
#include "ui/localization/viewer_name_text.h"

namespace {

constexpr char16_t viewerNameIsolateStart = u'\u2068';
constexpr char16_t viewerNameIsolateEnd = u'\u2069';

bool viewerNameOpensIsolate(char16_t unit) { return unit == u'\u2066' || unit == u'\u2067' || unit == viewerNameIsolateStart; }

bool breaksShownLine(char16_t unit)
{
    return unit == u'\n' || unit == u'\r' || unit == u'\v' || unit == u'\f' || unit == u'\u0085' || unit == u'\u2028'
           || unit == u'\u2029';
}

} // namespace

QString oneLineText(const QString &text)
{
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (!breaksShownLine(unit)) {
            line += QChar(unit);
            continue;
        }
        line += QLatin1Char(' ');
        // CR LF counts as one break: "a", CR, LF, "b" becomes "a b" with one space, not two.
        if (unit == u'\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
    }
    return line;
}

QString viewerNameText(const QString &name)
{
    // The name's own isolates are balanced inside ours: a stray closing one
    // would end our isolate early and let the name's direction out.
    QString shown;
    shown.reserve(name.size() + 2);
    shown += QChar(viewerNameIsolateStart);
    int open = 0;
    for (const QChar character : oneLineText(name)) {
        const char16_t unit = character.unicode();
        if (unit == viewerNameIsolateEnd) {
            if (open == 0)
                continue;
            --open;
        } else if (viewerNameOpensIsolate(unit)) {
            ++open;
        }
        shown += character;
    }
    // Closes what the name left open, plus our own isolate: a name with one unclosed U+2067 ends
    // in two U+2069.
    shown += QString(open + 1, QChar(viewerNameIsolateEnd));
    return shown;
}

QString withoutViewerNameIsolates(QString text)
{
    text.remove(QChar(viewerNameIsolateStart));
    text.remove(QChar(viewerNameIsolateEnd));
    return text;
}

QString viewerNameText(const QString &name, const QString &platformName)
{
    // Compared as they came, before breaks and isolates are handled, so the brackets appear on any
    // raw difference.
    if (name == platformName)
        return viewerNameText(name);
    return viewerNameText(name) + QStringLiteral(" (") + viewerNameText(platformName) + QLatin1Char(')');
}
