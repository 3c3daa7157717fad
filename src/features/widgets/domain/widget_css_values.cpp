/*
 * Tests the form of CSS values: a colour must match from end to end, and control characters are
 * those below U+0020.
 */
#include "features/widgets/domain/widget_css_values.h"

#include <QRegularExpression>

bool isWidgetHexColor(const QString &value)
{
    // The last two digits come only as a pair, so seven digits fail.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("#[0-9a-fA-F]{6}(?:[0-9a-fA-F]{2})?")));
    return pattern.match(value).hasMatch();
}

bool hasWidgetControlCharacter(const QString &value)
{
    for (const QChar character : value) {
        if (character.unicode() < 0x20)
            return true;
    }
    return false;
}
