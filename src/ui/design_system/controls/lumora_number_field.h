#pragma once


#include <QString>
#include <QWidget>

class LumoraInput;
class LumoraNumberStepButton;
class LumoraText;
class LumoraThemeScope;
class LumoraTween;

// A labelled whole-number field with minus and plus step buttons (music
// request limits, the alert amount threshold). The value is the text in the
// field; changed() always reports a value within [min, max]. Typing above max
// writes max at once; typing below min is reported as min but stays visible
// until Enter or the focus leaves, which write the clamped value. A text that
// does not stand for a number (emptied) keeps the value the field held: Enter
// or the focus leaving writes that value back.
class LumoraNumberField final : public QWidget {
    Q_OBJECT
public:
    LumoraNumberField(LumoraThemeScope &theme, const QString &label, int min, int max, qreal width = 160,
                      QWidget *parent = nullptr);

    // The text's value clamped to [min, max]; the value the field held last
    // while the text does not parse.
    int value() const;
    // Writes the text (without reporting it); a text that parses becomes the
    // value the field holds.
    void setText(const QString &text);
    QString text() const;
    void setPlaceholder(const QString &placeholder);
    int minimum() const { return _min; }
    int maximum() const { return _max; }

    // The value a text stands for in [min, max]: `fallback` when it does not
    // parse.
    static int valueOf(const QString &text, int min, int max, int fallback);

    LumoraInput *input() const { return _input; }
    LumoraNumberStepButton *minusButton() const { return _minus; }
    LumoraNumberStepButton *plusButton() const { return _plus; }
    bool isHovered() const { return _hovered; }
    bool isFocused() const;
    QColor boxBorder() const;
    QColor boxFill() const;
    QRect boxRect() const;

signals:
    void changed(int value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Clamps, writes the text with the caret at the end and reports.
    void setValue(qint64 value);
    void onEdited(const QString &text);
    void refreshButtons();

    LumoraThemeScope &_theme;
    int _min;
    int _max;
    qreal _width;
    LumoraText *_label;
    QWidget *_box;
    LumoraInput *_input;
    LumoraNumberStepButton *_minus;
    LumoraNumberStepButton *_plus;
    // The last value the text stood for: what an emptied field keeps.
    int _held;
    bool _hovered = false;
    LumoraTween *_hover;
    LumoraTween *_focus;
};
