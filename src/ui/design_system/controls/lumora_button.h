#pragma once

#include "ui/design_system/controls/lumora_control.h"
#include "ui/design_system/theme/lumora_text_theme.h"
#include "core/common/enum_names.h"

#include <QColor>
#include <QString>

class LumoraTween;

enum class LumoraButtonVariant { primary, secondary, ghost, danger };
enum class LumoraButtonSize { small, medium };

template <>
struct EnumNames<LumoraButtonVariant> {
    static constexpr std::array<std::string_view, 4> names{"primary", "secondary", "ghost", "danger"};
};
template <>
struct EnumNames<LumoraButtonSize> {
    static constexpr std::array<std::string_view, 2> names{"small", "medium"};
};

struct LumoraButtonMetrics {
    qreal height;            // also the side of an icon button
    qreal horizontalPadding; // vertical padding is 0
    qreal iconSize;
    LumoraTextStyle labelStyle; // always weight 600
};
LumoraButtonMetrics lumoraButtonMetrics(LumoraButtonSize size, const LumoraTextTheme &text);

// The accent gradient of a primary button, drawn from the bottom-left corner
// (start) to the top-right corner (end): the end turns the hue by 14 degrees,
// adds 0.1 saturation and darkens (x0.76 at rest, x0.84 hovered); hovered,
// the start is 0.025 lighter than the accent.
struct LumoraGradientStops {
    QColor start;
    QColor end;
};
LumoraGradientStops lumoraPrimaryGradient(const QColor &accent, bool hovered);

// The text button of the kit: a caption with optional leading and trailing
// icons in four looks and two sizes. Emits clicked() on a tap; without an
// action, disable it.
class LumoraButton final : public LumoraControl {
    Q_OBJECT
public:
    explicit LumoraButton(LumoraThemeScope &theme, QWidget *parent = nullptr);
    LumoraButton(LumoraThemeScope &theme, const QString &label, LumoraButtonVariant variant,
                 LumoraButtonSize size = LumoraButtonSize::medium, QWidget *parent = nullptr);

    const QString &label() const { return _label; }
    const QString &leadingIcon() const { return _leadingIcon; }
    const QString &trailingIcon() const { return _trailingIcon; }
    LumoraButtonVariant variant() const { return _variant; }
    LumoraButtonSize size() const { return _size; }
    bool expands() const { return _expand; }
    // The scale drawn now (0.96 while pressed, animated).
    qreal drawnScale() const;

    void setLabel(const QString &label);
    void setLeadingIcon(const QString &asset, qreal rotationDegrees = 0);
    void setTrailingIcon(const QString &asset, qreal rotationDegrees = 0);
    void setVariant(LumoraButtonVariant variant);
    void setSize(LumoraButtonSize size);
    // Fill the available width with the label centred, else hug the content.
    void setExpand(bool expand);
    // Draws the kit's focus ring around the button: for an owner that takes
    // the keyboard focus for it (the button itself takes none).
    bool isFocusShown() const { return _focusShown; }
    void setFocusShown(bool shown);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // A button named by its label (its tooltip when it has none).
    LumoraAccessibleFacts accessibleFacts() const override;

signals:
    void clicked();

protected:
    void activate() override;
    void stateChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();
    qreal contentWidth(bool withLabel) const;

    QString _label;
    QString _leadingIcon;
    qreal _leadingRotation = 0;
    QString _trailingIcon;
    qreal _trailingRotation = 0;
    LumoraButtonVariant _variant = LumoraButtonVariant::primary;
    LumoraButtonSize _size = LumoraButtonSize::medium;
    bool _expand = false;
    bool _focusShown = false;
    LumoraTween *_hover;
    LumoraTween *_press;
    LumoraTween *_enabled;
};
