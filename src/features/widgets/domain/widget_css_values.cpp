#include "features/widgets/domain/widget_css_values.h"

#include <QRegularExpression>

bool isWidgetHexColor(const QString &value)
{
    static const QRegularExpression pattern(QStringLiteral("^#[0-9a-fA-F]{6}(?:[0-9a-fA-F]{2})?$"));
    // The pattern's "$" would also accept a final line feed.
    return !value.endsWith(QLatin1Char('\n')) && pattern.match(value).hasMatch();
}

bool hasWidgetControlCharacter(const QString &value)
{
    for (const QChar character : value) {
        if (character.unicode() < 0x20)
            return true;
    }
    return false;
}
