#pragma once

#include <QWidget>

class LumoraThemeScope;
class LumoraTween;
class QBoxLayout;
class QGraphicsOpacityEffect;

// A captioned setting: the title with its description under it and the
// control beside them, or under them right-aligned below 520 px. A disabled
// row only dims (the control decides itself whether it reacts).
class WidgetSettingRow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int wideWidth = 520;

    WidgetSettingRow(LumoraThemeScope &theme, const QString &title, const QString &description, QWidget *control,
                     bool enabled = true, QWidget *parent = nullptr);

    QWidget *control() const { return _control; }
    bool isStacked() const { return _stacked; }
    // Dims the row (false) or shows it at full opacity, animated.
    void setRowEnabled(bool enabled);
    bool isRowEnabled() const { return _enabled; }
    // The opacity drawn now (0.56 disabled, 1 enabled; animated).
    qreal drawnOpacity() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int width);

    QWidget *_texts;
    QWidget *_control;
    QBoxLayout *_layout;
    QGraphicsOpacityEffect *_opacity;
    LumoraTween *_fade;
    bool _stacked = false;
    bool _enabled;
};

// Whether a control given `width` stands beside its caption (also when the
// width is not bounded, shown as a negative width).
bool widgetSettingIsWide(int width);
