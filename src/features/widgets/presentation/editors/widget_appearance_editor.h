#pragma once

#include "features/widgets/domain/widget_customization_schema.h"
#include "features/widgets/presentation/widgets/widget_detail_settings_host.h"

#include <QWidget>

#include <functional>
#include <optional>

class LumoraIconButton;
class LumoraSlider;
class LumoraText;
class LumoraThemeScope;
class QBoxLayout;
class Translator;
template <std::equality_comparable T>
class LumoraSelect;

// The labels of the appearance editor.
class WidgetAppearanceLabels {
public:
    static QString group(const Translator &translator, WidgetCustomizationGroup group);
    // The translated label of a field key; a key without one is humanized.
    static QString field(const Translator &translator, const QString &key);
    // "avatarBodyGap" reads "Avatar Body Gap".
    static QString humanize(const QString &key);
    // The first family of a font stack, without quotes.
    static QString font(const QString &stack);
};

// The numbers of a length or duration field.
struct WidgetAppearanceNumber {
    double min = 0;
    double max = 100;
    double step = 1;
    QString unit;

    static WidgetAppearanceNumber of(const WidgetCustomizationField &field);
    // The number of a value text ending with the unit; min otherwise.
    double current(const QString &value) const;
    double clamped(double number) const;
    // A slider position on the grid of steps counted from min.
    double snapped(double position) const;
    // "12px", "12.5px", "-3px": whole numbers without decimals, others
    // rounded to one decimal.
    QString text(double number) const;
};

// The stacks a font field offers: the field's options, the theme's font
// families and the value, each once, ordered by their first family.
QStringList widgetAppearanceFontOptions(const QStringList &fieldOptions, const QStringList &themeFamilies,
                                        const QString &value);

// A length or duration: the label (with the reset link), the value and
// unit, and minus, slider and plus.
class WidgetAppearanceNumericField final : public QWidget {
    Q_OBJECT

public:
    WidgetAppearanceNumericField(LumoraThemeScope &theme, const Translator &translator, const QString &label,
                                 double current, const WidgetAppearanceNumber &number,
                                 std::function<void(double)> onChanged, QWidget *resetAction = nullptr,
                                 QWidget *parent = nullptr);

    QString shownText() const;
    LumoraIconButton *minus() const { return _minus; }
    LumoraIconButton *plus() const { return _plus; }
    LumoraSlider *slider() const { return _slider; }

private:
    LumoraText *_value;
    LumoraIconButton *_minus;
    LumoraSlider *_slider;
    LumoraIconButton *_plus;
};

// A font stack chosen from a list, shown by first families.
class WidgetAppearanceFontField final : public QWidget {
    Q_OBJECT

public:
    WidgetAppearanceFontField(LumoraThemeScope &theme, const Translator &translator, const QString &label,
                              const QString &value, const QStringList &options, bool customized,
                              std::function<void(const QString &)> onChanged, QWidget *resetAction = nullptr,
                              QWidget *parent = nullptr);

    LumoraSelect<QString> *select() const { return _select; }
    bool isStacked() const { return _stacked; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int width);

    LumoraSelect<QString> *_select;
    QBoxLayout *_layout;
    bool _stacked = false;
};

// The control of one field by its kind, with the reset link while the
// field is customized; edits are reported as the variable's new text.
QWidget *widgetAppearanceField(LumoraThemeScope &theme, const Translator &translator,
                               const WidgetCustomizationField &field, const QString &value,
                               const QString &themeDefault, const QStringList &fontFamilies,
                               std::function<void(const QString &)> onChanged);

// One collapsible group of fields with its count of changes. Its header opens
// and closes it by a click or, a Tab stop drawing the kit's focus ring around
// the group, by Enter or Space.
class WidgetAppearanceGroup final : public QWidget {
    Q_OBJECT

public:
    struct Field {
        WidgetCustomizationField field;
        QString value;
        QString themeDefault;
    };

    WidgetAppearanceGroup(LumoraThemeScope &theme, const Translator &translator, const QString &title,
                          QList<Field> fields, const QStringList &fontFamilies,
                          std::function<void(const QString &variable, const QString &value)> onChanged,
                          bool expanded, std::function<void(bool)> onExpandedChanged, QWidget *parent = nullptr);

    bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);
    QWidget *header() const { return _header; }
    QString countText() const;
    int customizedCount() const { return _customized; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    QWidget *_header;
    LumoraText *_count;
    QWidget *_body;
    class LumoraSvgIcon *_chevron;
    std::function<void(bool)> _onExpandedChanged;
    int _customized = 0;
    bool _expanded;
};

// The appearance overrides of the kind's customization schema, grouped,
// with the reset of everything to the theme's defaults. Empty (zero size)
// when the schema shows no field.
class WidgetAppearanceEditor final : public QWidget {
    Q_OBJECT

public:
    WidgetAppearanceEditor(LumoraThemeScope &theme, const Translator &translator, const WidgetAppearanceInputs &inputs,
                           QWidget *parent = nullptr);

    QList<WidgetAppearanceGroup *> groups() const { return _groups; }
    QWidget *resetAll() const { return _resetAll; }

    // The groups of the shown fields: for chat the sections by field key
    // (then the rest), otherwise the four groups; titles empty for the
    // group label.
    struct Grouping {
        QString title;
        QList<WidgetCustomizationField> fields;
    };
    static QList<Grouping> grouping(const Translator &translator, const WidgetCustomizationSchema &schema,
                                    bool sectioned);

private:
    QList<WidgetAppearanceGroup *> _groups;
    QWidget *_resetAll = nullptr;
};

// The appearance editor inside the collapsible advanced section.
QWidget *widgetAdvancedAppearanceSection(LumoraThemeScope &theme, const Translator &translator,
                                         const WidgetAppearanceInputs &inputs);
