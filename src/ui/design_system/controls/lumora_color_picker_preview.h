#pragma once

#include <QColor>
#include <QWidget>

class LumoraInput;
class LumoraThemeScope;

// The preview strip of the colour picker: the colour over the transparency
// pattern with the hex entry on it, its text white on dark colours and black
// on light ones.
class LumoraColorPickerPreview final : public QWidget {
    Q_OBJECT
public:
    explicit LumoraColorPickerPreview(LumoraThemeScope &theme, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    const QColor &color() const { return _color; }
    LumoraInput *hexInput() const { return _hex; }
    // The text colour of the entry on this colour.
    QColor entryColor() const;
    QSize sizeHint() const override { return QSize(400, 48); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    LumoraThemeScope &_theme;
    QColor _color;
    LumoraInput *_hex;
};
