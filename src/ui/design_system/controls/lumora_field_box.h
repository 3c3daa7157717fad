#pragma once

#include "ui/design_system/controls/lumora_control.h"

#include <functional>

// The clickable 40 px box of a picker field (font, colour): the resting
// control fill, a 1 px border and the control radius. The
// field paints what the box shows and opens its picker on activated().
// Assistive technology reads a button with a popup named by the field's
// label, the shown choice as its value.
class LumoraFieldBox final : public LumoraControl {
    Q_OBJECT
public:
    using PaintContent = std::function<void(QPainter &)>;
    using SizeHintOf = std::function<QSize()>;

    LumoraFieldBox(LumoraThemeScope &theme, PaintContent paintContent, SizeHintOf sizeHintOf,
                   QWidget *parent = nullptr);

    QSize sizeHint() const override { return _sizeHintOf(); }

    // What the field is called and what it shows, for assistive technology.
    void describe(QString label, std::function<QString()> valueOf);
    LumoraAccessibleFacts accessibleFacts() const override;

signals:
    void activated();

protected:
    void activate() override { emit activated(); }
    void paintEvent(QPaintEvent *event) override;

private:
    PaintContent _paintContent;
    SizeHintOf _sizeHintOf;
    QString _label;
    std::function<QString()> _valueOf;
};
