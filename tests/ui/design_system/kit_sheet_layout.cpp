#include "kit_sheet_layout.h"

#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>

namespace {
constexpr int titleGap = 16; // between the title column and the cells
}

namespace {

// The title column: at least `minimum` wide and wide enough for the longest
// word of any title (class names do not wrap).
int titleColumnWidth(const QList<KitSheetRow> &rows, const QFontMetrics &metrics, int minimum)
{
    int widest = minimum;
    for (const KitSheetRow &row : rows) {
        for (const QString &word : row.title.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts))
            widest = std::max(widest, metrics.horizontalAdvance(word + QLatin1Char(',')) + titleGap);
    }
    return widest;
}

} // namespace

QImage composeKitSheet(LumoraThemeScope &scope, const QList<KitSheetRow> &rows, int titleWidth, int maxWidth)
{
    constexpr int margin = 24;
    constexpr int gap = 20;
    constexpr int captionGap = 4;
    const QFont titleFont = scope.font(scope.textTheme().labelLarge);
    const QFont captionFont = scope.font(scope.textTheme().labelSmall);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics captionMetrics(captionFont);
    const int captionHeight = captionGap + captionMetrics.height();
    const int titleColumn = titleColumnWidth(rows, titleMetrics, titleWidth);

    // Lay the rows out first (cells wrap at maxWidth). A cell is as wide as
    // its image or its caption, whichever is wider, so captions never meet.
    struct Placed {
        QPoint at;
        const KitSheetCell *cell;
    };
    QList<Placed> placed;
    struct Title {
        QRect box;
        QString text;
    };
    QList<Title> titles;
    int y = margin;
    for (const KitSheetRow &row : rows) {
        const QRect titleBox = titleMetrics.boundingRect(QRect(margin, y, titleColumn - titleGap, 10000),
                                                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, row.title);
        titles.append({QRect(margin, y, titleColumn - titleGap, titleBox.height()), row.title});
        int x = margin + titleColumn;
        int top = y;
        int rowHeight = 0;
        for (const KitSheetCell &cell : row.cells) {
            const QSize image = cell.image.deviceIndependentSize().toSize();
            const int w = std::max(image.width(), captionMetrics.horizontalAdvance(cell.caption));
            if (x + w > maxWidth - margin && x > margin + titleColumn) {
                x = margin + titleColumn;
                top += rowHeight + gap;
                rowHeight = 0;
            }
            placed.append({QPoint(x, top), &cell});
            x += w + gap;
            rowHeight = std::max(rowHeight, image.height() + captionHeight);
        }
        y = std::max(top + rowHeight, y + titleBox.height()) + gap + 8;
    }

    QImage sheet(QSize(maxWidth, y + margin) * kitSheetPixelRatio, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(kitSheetPixelRatio);
    sheet.fill(scope.theme().scaffoldBackground());
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(scope.palette().textPrimary);
    painter.setFont(titleFont);
    for (const Title &title : titles)
        painter.drawText(title.box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title.text);
    painter.setFont(captionFont);
    painter.setPen(scope.palette().textMuted);
    for (const Placed &p : placed) {
        painter.drawImage(p.at, p.cell->image);
        const int imageHeight = qRound(p.cell->image.deviceIndependentSize().height());
        painter.drawText(QPoint(p.at.x(), p.at.y() + imageHeight + captionGap + captionMetrics.ascent()),
                         p.cell->caption);
    }
    return sheet;
}

QImage renderKitCell(QWidget *widget, const QColor &background)
{
    QImage image(widget->size() * kitSheetPixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kitSheetPixelRatio);
    image.fill(background);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QString kitSheetDirectory()
{
    // Run by hand, outside the test runner, the pictures go to the temporary
    // folder, not into the folder the binary was started from.
    const QString root = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath());
    return QDir(root).filePath(QStringLiteral("design_system"));
}
