/*
 * Turns a version 1 layout file into CSS rules, one for each target that has properties, and
 * answers a valid version 2 file with a fixed marker comment. compile() settles the version and
 * the widget type first, picks the selector tables for that type, then passes the "scopes" and
 * "slots" objects to compileLayoutSection, which has layoutDeclaration check and write each
 * property. Target and property names are looked up in fixed tables and an unknown one throws, so
 * theme text reaches a rule only as a checked value. The first bad item ends the run and the
 * partly built text is dropped.
 */
#include "features/widgets/data/widget_theme_layout_compiler.h"

#include "core/common/json.h"
#include "core/common/lumora_exception.h"
#include "features/widgets/data/widget_theme_composition.h"
#include "features/widgets/data/widget_theme_css_guard.h"

#include <QList>
#include <QPair>

#include <cmath>

namespace {

using LayoutTargets = QList<QPair<QString, QString>>;

// Each pair is the name a layout file uses and the selector it stands for. The lists stay apart
// because a name is valid in one section only: for the ticker "content" is a scope, so the same
// name under "slots" throws.
struct LayoutSelectors {
    LayoutTargets scopeTargets;
    LayoutTargets slotTargets;
};

std::optional<LayoutSelectors> layoutSelectorsFor(const QString &widgetType)
{
    if (widgetType == QStringLiteral("alerts")) {
        return LayoutSelectors{{{QStringLiteral("root"), QStringLiteral(".lm-alert")}},
                               {{QStringLiteral("visual"), QStringLiteral(".lm-alert__visual")},
                                {QStringLiteral("text"), QStringLiteral(".lm-alert__text")},
                                {QStringLiteral("platform"), QStringLiteral(".lm-alert__platform")}}};
    }
    if (widgetType == QStringLiteral("ticker")) {
        return LayoutSelectors{{{QStringLiteral("root"), QStringLiteral(".lm-ticker")},
                                {QStringLiteral("content"), QStringLiteral(".lm-ticker__content")}},
                               {{QStringLiteral("text"), QStringLiteral(".lm-ticker__text")}}};
    }
    // No table means no version 1 layout for this type; compile() turns that into an
    // ArgumentError.
    return std::nullopt;
}

// Layout name first, CSS name second. templateThemeApi prints the same names for theme authors, so
// a change here has to be made there too.
const QList<QPair<const char *, const char *>> &layoutProperties()
{
    static const QList<QPair<const char *, const char *>> properties{
        {"display", "display"},
        {"position", "position"},
        {"flexDirection", "flex-direction"},
        {"flexWrap", "flex-wrap"},
        {"alignItems", "align-items"},
        {"alignContent", "align-content"},
        {"justifyContent", "justify-content"},
        {"justifyItems", "justify-items"},
        {"placeItems", "place-items"},
        {"gridTemplateColumns", "grid-template-columns"},
        {"gridTemplateRows", "grid-template-rows"},
        {"gridTemplateAreas", "grid-template-areas"},
        {"gridAutoFlow", "grid-auto-flow"},
        {"gridAutoColumns", "grid-auto-columns"},
        {"gridAutoRows", "grid-auto-rows"},
        {"gap", "gap"},
        {"rowGap", "row-gap"},
        {"columnGap", "column-gap"},
        {"order", "order"},
        {"gridArea", "grid-area"},
        {"gridColumn", "grid-column"},
        {"gridRow", "grid-row"},
        {"alignSelf", "align-self"},
        {"justifySelf", "justify-self"},
        {"width", "width"},
        {"minWidth", "min-width"},
        {"maxWidth", "max-width"},
        {"height", "height"},
        {"minHeight", "min-height"},
        {"maxHeight", "max-height"},
        {"padding", "padding"},
        {"margin", "margin"},
        {"inset", "inset"},
        {"overflow", "overflow"},
        {"textAlign", "text-align"},
    };
    return properties;
}

// The match is exact: "textAlign" is found, "text-align" is not.
std::optional<QString> layoutCssProperty(const QString &name)
{
    for (const auto &[key, css] : layoutProperties()) {
        if (name == QLatin1String(key))
            return QString::fromLatin1(css);
    }
    return std::nullopt;
}

QString layoutDeclaration(const QString &property, const Json &value)
{
    const std::optional<QString> css = layoutCssProperty(property);
    if (!css)
        throw FormatException(QStringLiteral("Unsupported layout property \"%1\".").arg(property));
    if (!value.is_string() && !value.is_number())
        throw FormatException(QStringLiteral("Layout property \"%1\" must be a string or number.").arg(property));
    // A number keeps its JSON spelling and gets no unit: {"order": 2} becomes order:2!important,
    // while a width in pixels has to come as the string "120px".
    const QString text =
        (value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump()))
            .trimmed();
    // Measured after trimming, so a value of spaces counts as empty; 500 characters pass, 501 do
    // not.
    if (text.isEmpty() || text.size() > 500)
        throw FormatException(QStringLiteral("Invalid layout value for \"%1\".").arg(property));
    // A brace or semicolon would end the declaration and let the value start another one or a new
    // rule. A whole style sheet needs these characters, so they are listed here for single values.
    std::optional<QString> token = WidgetThemeCssGuard::firstPlainToken(
        text, {"{", "}", ";", "<", ">", "@import", "url(", "expression(", "javascript:", "-moz-binding", "behavior:"});
    // A backslash starts a CSS escape, which could spell any of the above
    // once the browser decodes it; placement values never need one.
    if (!token && text.contains(QLatin1Char('\\')))
        token = QStringLiteral("\\");
    if (!token)
        token = WidgetThemeCssGuard::forbiddenToken(text);
    if (token) {
        throw FormatException(
            QStringLiteral("Layout value for \"%1\" contains unsupported token \"%2\".").arg(property, *token));
    }
    // With !important the placement wins over ordinary declarations for the same property in the
    // theme's style sheet.
    return *css + QLatin1Char(':') + text + QStringLiteral("!important");
}

void compileLayoutSection(const Json &layout, const char *section, const LayoutTargets &targets, QString &out)
{
    // A missing or null section is allowed and adds nothing.
    const auto found = layout.find(section);
    if (found == layout.end() || found->is_null())
        return;
    if (!found->is_object())
        throw FormatException(QStringLiteral("layout.json %1 must be an object.").arg(QLatin1String(section)));
    for (auto target = found->begin(); target != found->end(); ++target) {
        const QString name = QString::fromStdString(target.key());
        // Stays empty when no target matches, which is the test for an unknown name below.
        QString selector;
        for (const auto &[targetName, targetSelector] : targets) {
            if (targetName == name)
                selector = targetSelector;
        }
        if (selector.isEmpty()) {
            throw FormatException(
                QStringLiteral("Unknown %1 layout target \"%2\".").arg(QLatin1String(section), name));
        }
        if (!target.value().is_object())
            throw FormatException(QStringLiteral("Layout target \"%1\" must contain style properties.").arg(name));
        QStringList declarations;
        for (auto property = target.value().begin(); property != target.value().end(); ++property)
            declarations.append(layoutDeclaration(QString::fromStdString(property.key()), property.value()));
        // A target without properties, such as {"text": {}}, is valid and leaves no empty rule
        // behind.
        if (declarations.isEmpty())
            continue;
        // The join puts semicolons between declarations and the tail adds the last one, so
        // {"text": {"order": 2}} gives .lm-alert__text{ order:2!important; } spread over three
        // lines.
        out += selector + QStringLiteral("{\n  ") + declarations.join(QStringLiteral(";\n  "))
               + QStringLiteral(";\n}\n");
    }
}

} // namespace

QString WidgetThemeLayoutCompiler::compile(const QString &layout, const QString &widgetType) const
{
    const Json json = parseJson(layout.toUtf8());
    if (!json.is_object())
        throw FormatException(QStringLiteral("layout.json must contain an object."));
    const auto version = json.find("layoutApiVersion");
    // Compared without rounding: 2 and 2.0 enter here, 2.5 goes on and is refused below. The
    // result of fromLayout is dropped; the call is made for its validation.
    if (version != json.end() && version->is_number() && version->get<double>() == 2) {
        WidgetThemeComposition::fromLayout(layout, widgetType);
        return QStringLiteral("/* Lumora composition API v2: structural tree is carried by theme */");
    }
    // Has to follow the version 2 branch, which is the only way through for these three types.
    if (widgetType == QStringLiteral("chat") || widgetType == QStringLiteral("topLikers")
        || widgetType == QStringLiteral("topDonators"))
        throw FormatException(QStringLiteral("This widget requires composition layout API v2."));
    // A string or boolean version ends here with a TypeError; a missing or null one passes and
    // gets the FormatException of the next check.
    if (version != json.end() && !version->is_number() && !version->is_null())
        throw TypeError(QStringLiteral("layoutApiVersion must be a number."));
    // The fraction is cut off, so 1.5 is read as version 1.
    if (version == json.end() || !version->is_number() || std::trunc(version->get<double>()) != 1)
        throw FormatException(QStringLiteral("Unsupported layoutApiVersion."));
    const auto type = json.find("widgetType");
    if (type == json.end() || !type->is_string() || QString::fromStdString(type->get<std::string>()) != widgetType)
        throw FormatException(QStringLiteral("layout.json widgetType does not match the theme package."));
    const std::optional<LayoutSelectors> selectors = layoutSelectorsFor(widgetType);
    if (!selectors)
        throw ArgumentError(QStringLiteral("Unsupported widget type."));
    // The type is known to be alerts or ticker by now, so it cannot close the CSS comment it is
    // written into.
    QString out = QStringLiteral("/* Lumora declarative layout API v1 (%1) */\n").arg(widgetType);
    compileLayoutSection(json, "scopes", selectors->scopeTargets, out);
    compileLayoutSection(json, "slots", selectors->slotTargets, out);
    return out;
}
