#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class LumoraThemeScope;

// A square tile with a centred icon that heads cards, list rows and empty
// states: the tile colour (the owner's, else the accent) at alpha 0.08 with a
// 1 px border of it at alpha 0.12, the tile radius, and the icon tinted in it.
class LumoraIconTile final : public QWidget {
    Q_OBJECT
public:
    LumoraIconTile(LumoraThemeScope &theme, const QString &icon, qreal size = 40, qreal iconSize = 20,
                   QWidget *parent = nullptr);

    const QString &icon() const { return _icon; }
    qreal tileSize() const { return _size; }
    qreal iconSize() const { return _iconSize; }
    QColor tileColor() const;

    void setIcon(const QString &asset);
    void setColor(std::optional<QColor> color);
    void setTileSize(qreal size, qreal iconSize);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    QString _icon;
    qreal _size;
    qreal _iconSize;
    std::optional<QColor> _color;
};
