#pragma once

#include "core/common/enum_names.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The order of both enumerations matters to the editors that switch on them.
enum class WidgetCustomizationFieldKind { color, length, duration, fontFamily };
enum class WidgetCustomizationGroup { typography, appearance, layout, animation };

template <>
struct EnumNames<WidgetCustomizationFieldKind> {
    static constexpr std::array<std::string_view, 4> names{"color", "length", "duration", "fontFamily"};
};

template <>
struct EnumNames<WidgetCustomizationGroup> {
    static constexpr std::array<std::string_view, 4> names{"typography", "appearance", "layout", "animation"};
};

// One CSS custom property a streamer may set on a widget kind, with its
// default, bounds and step (numeric kinds) or offered font stacks.
class WidgetCustomizationField {
public:
    WidgetCustomizationField(QString key, QString cssVariable, WidgetCustomizationFieldKind kind,
                             WidgetCustomizationGroup group, QString defaultValue, std::optional<double> min,
                             std::optional<double> max, std::optional<double> step, QStringList options,
                             bool showInEditor);

    const QString &key() const { return _key; }
    const QString &cssVariable() const { return _cssVariable; }
    WidgetCustomizationFieldKind kind() const { return _kind; }
    WidgetCustomizationGroup group() const { return _group; }
    // "widgets.customization." + key.
    QString labelKey() const { return QStringLiteral("widgets.customization.") + _key; }
    const QString &defaultValue() const { return _defaultValue; }
    std::optional<double> min() const { return _min; }
    std::optional<double> max() const { return _max; }
    std::optional<double> step() const { return _step; }
    const QStringList &options() const { return _options; }
    bool showInEditor() const { return _showInEditor; }

    // A number followed by `unit` ("px" or "ms"), finite, within the bounds
    // and on the step grid that starts at `min`.
    bool acceptsNumeric(const QString &value, const QString &unit) const;
    // A plain font stack: 1 to 256 characters after trimming, no control
    // characters and nothing that could leave the CSS value (braces,
    // semicolons, angle brackets, imports, urls, expressions, scripts,
    // bindings). Need not be one of the options.
    static bool acceptsFontFamily(const QString &value);
    // The check of the field's kind; colours are "#" and 6 or 8 hex digits.
    bool accepts(const QString &value) const;

private:
    QString _key;
    QString _cssVariable;
    WidgetCustomizationFieldKind _kind;
    WidgetCustomizationGroup _group;
    QString _defaultValue;
    std::optional<double> _min;
    std::optional<double> _max;
    std::optional<double> _step;
    QStringList _options;
    bool _showInEditor = true;
};

// The appearance variables one widget kind accepts, in editor order.
class WidgetCustomizationSchema {
public:
    WidgetCustomizationSchema() = default;
    explicit WidgetCustomizationSchema(QList<WidgetCustomizationField> fields) : _fields(std::move(fields)) {}

    const QList<WidgetCustomizationField> &fields() const { return _fields; }
    // The first field that sets the variable.
    std::optional<WidgetCustomizationField> fieldForVariable(const QString &cssVariable) const;

    // The schemas of the built-in kinds; empty for any other type.
    static WidgetCustomizationSchema forWidgetType(const QString &widgetType);
    // The four font stacks every font field offers; the first is the default.
    static QStringList fontStacks();

private:
    QList<WidgetCustomizationField> _fields;
};
