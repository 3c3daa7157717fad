#pragma once

#include "core/common/enum_names.h"
#include "ui/design_system/accessibility/lumora_accessible.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class LumoraThemeScope;
class LumoraTheme;

enum class LumoraChipTone { neutral, accent, success, warning, danger, info };

template <>
struct EnumNames<LumoraChipTone> {
    static constexpr std::array<std::string_view, 6> names{"neutral", "accent", "success", "warning", "danger", "info"};
};

// "LumoraChipTone." + the value name.
QString toString(LumoraChipTone tone);
// The colour a tone stands for and the alpha of its fill.
QColor lumoraChipToneColor(LumoraChipTone tone, const LumoraTheme &theme);
qreal lumoraChipToneFillAlpha(LumoraChipTone tone);

// A small tinted label: status badges, counts, tags. Filled with the tone's
// colour at its fill alpha, text in the tone's colour; a leading element
// (a status dot, as a rule) or else an icon comes before the label.
// Assistive technology reads it as a text (its label, else its tooltip);
// a chip given an action is a button that a click or a screen reader presses.
class LumoraChip final : public QWidget, public LumoraAccessibleSubject {
    Q_OBJECT
public:
    LumoraChip(LumoraThemeScope &theme, const QString &label, LumoraChipTone tone = LumoraChipTone::neutral,
               QWidget *parent = nullptr);

    const QString &label() const { return _label; }
    LumoraChipTone tone() const { return _tone; }
    const QString &icon() const { return _icon; }
    QWidget *leading() const { return _leading; }
    QColor toneColor() const;
    QColor fillColor() const;

    void setLabel(const QString &label);
    void setTone(LumoraChipTone tone);
    void setIcon(const QString &asset);
    // The chip takes ownership; it wins over the icon.
    void setLeading(QWidget *leading);
    // Makes the chip a button: the pointing hand, and a click runs `action`.
    void setOnPressed(std::function<void()> action);

    LumoraAccessibleFacts accessibleFacts() const override;
    void accessiblePress(int item) override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    qreal leadingWidth() const;
    void placeLeading();

    LumoraThemeScope &_theme;
    QString _label;
    LumoraChipTone _tone;
    QString _icon;
    QPointer<QWidget> _leading;
    std::function<void()> _onPressed;
};
