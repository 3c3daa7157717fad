/*
 * Draws captioned control images onto one sheet in two passes: the first walks the rows and fixes
 * where each title and cell goes, the second paints them. The image is created between the two, as
 * its height follows from the y where the first pass ends.
 */
#include "kit_sheet_layout.h"

#include "app/design_system/theme/lumora_theme_scope.h"

#include <QDir>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

QImage composeKitSheet(LumoraThemeScope &scope, const QList<KitSheetRow> &rows, int titleWidth, int maxWidth)
{
    constexpr int margin = 24;
    constexpr int gap = 20;
    constexpr int captionHeight = 18;
    const QFont titleFont = scope.font(scope.textTheme().labelLarge);
    const QFont captionFont = scope.font(scope.textTheme().labelSmall);
    const QFontMetrics captionMetrics(captionFont);

    // Lay the rows out first (cells wrap at maxWidth).
    struct Placed {
        QPoint at;
        // Points into the caller's rows, so the cells must stay in place until they are painted.
        const KitSheetCell *cell;
    };
    QList<Placed> placed;
    QList<QPair<QPoint, QString>> titles;
    int y = margin;
    for (const KitSheetRow &row : rows) {
        titles.append({QPoint(margin, y), row.title});
        int x = margin + titleWidth;
        int rowHeight = 0;
        for (const KitSheetCell &cell : row.cells) {
            const int w = std::max(cell.image.width(), captionMetrics.horizontalAdvance(cell.caption));
            // With maxWidth 800 and titleWidth 150, cells run from 174 to 776: a second 300 pixel
            // cell at 494 would end at 794 and wraps. The other condition keeps an overwide first
            // cell from leaving an empty line above it.
            if (x + w > maxWidth - margin && x > margin + titleWidth) {
                x = margin + titleWidth;
                y += rowHeight + gap;
                rowHeight = 0;
            }
            placed.append({QPoint(x, y), &cell});
            x += w + gap;
            rowHeight = std::max(rowHeight, cell.image.height() + captionHeight);
        }
        // A 100 pixel image plus its caption makes a row of 118, so the next row starts 146 lower;
        // a row without cells still takes 72.
        y += std::max(rowHeight, 44) + gap + 8;
    }

    QImage sheet(maxWidth, y + margin, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(scope.theme().scaffoldBackground());
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(scope.palette().textPrimary);
    painter.setFont(titleFont);
    for (const auto &[at, title] : titles)
        painter.drawText(QRect(at, QSize(titleWidth - 12, 60)), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         title);
    painter.setFont(captionFont);
    painter.setPen(scope.palette().textMuted);
    for (const Placed &p : placed) {
        painter.drawImage(p.at, p.cell->image);
        // The point is the text's baseline, which falls inside the 18 pixels reserved under the
        // image.
        painter.drawText(QPoint(p.at.x(), p.at.y() + p.cell->image.height() + 13), p.cell->caption);
    }
    return sheet;
}

QString kitSheetDirectory()
{
    const QString root = qEnvironmentVariable("TEST_ARTIFACTS", QDir::current().filePath(QStringLiteral("artifacts")));
    return QDir(root).filePath(QStringLiteral("design_system"));
}
