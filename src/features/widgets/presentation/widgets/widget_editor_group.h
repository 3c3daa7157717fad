#pragma once

#include <QList>
#include <QWidget>

// Editor sections stacked top to bottom, left-aligned, 12 px apart; with no
// section it is empty and takes no space.
class WidgetEditorGroup final : public QWidget {
    Q_OBJECT

public:
    explicit WidgetEditorGroup(const QList<QWidget *> &children, QWidget *parent = nullptr);
};

// The inset look: radius 8, the hover surface at 0.24 opacity with a border
// at 0.56, over the whole of `widget`.
void paintWidgetInsetSurface(QWidget &widget, const class LumoraThemeScope &theme);
// The corner radius of that look.
inline constexpr qreal widgetInsetSurfaceRadius = 8;

// A panel for a column of controls in the inset look, 12 px inside.
class WidgetInsetSurface final : public QWidget {
    Q_OBJECT

public:
    WidgetInsetSurface(class LumoraThemeScope &theme, QWidget *child, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
};

// A 1 px line in the border colour at 0.4 opacity, 4 px of space above and
// below.
class WidgetSettingDivider final : public QWidget {
    Q_OBJECT

public:
    explicit WidgetSettingDivider(LumoraThemeScope &theme, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {0, 9}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
};
