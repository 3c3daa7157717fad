/*
 * Turns a widget's customization schema into a card of collapsible groups of colour, font and
 * number fields. The editor sorts the shown fields into groups, works out the theme default and
 * the value in force for each, and hands both to the group, which builds the matching control. A
 * change travels back as text: the control reports a CSS value, the group adds the variable's name
 * and the editor passes both to onChange. Which groups are open goes into the expansion map of the
 * inputs, so an editor built later with the same map opens the same way.
 */
#include "features/widgets/presentation/editors/widget_appearance_editor.h"
#include "ui/design_system/accessibility/lumora_accessible.h"

#include "features/widgets/presentation/widgets/widget_advanced_settings_section.h"
#include "features/widgets/presentation/editors/widget_theme_section.h"
#include "features/widgets/presentation/widgets/widget_editor_group.h"
#include "features/widgets/presentation/widgets/widget_setting_row.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_color_field.h"
#include "ui/design_system/controls/lumora_focus_ring.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_select.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/localization/translator.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The label keys of the field keys the editor knows.
const QHash<QString, QString> &appearanceFieldLabelKeys()
{
    // Built once, on the first call. A key without an entry here still gets a label, made from the
    // key itself by humanize, so adding a field to a schema does not require a change to this
    // table.
    static const QHash<QString, QString> keys{
        {QStringLiteral("fontFamily"), QStringLiteral("ui.fontFamily_54a184")},
        {QStringLiteral("fontSize"), QStringLiteral("ui.baseFontSize_637514")},
        {QStringLiteral("textColor"), QStringLiteral("ui.textColor_1c7a30")},
        {QStringLiteral("messageBackground"), QStringLiteral("ui.messageBackground_ca53c6")},
        {QStringLiteral("eventBackground"), QStringLiteral("ui.eventBackground_33f740")},
        {QStringLiteral("youtubeColor"), QStringLiteral("ui.youtubeColor_58dca5")},
        {QStringLiteral("twitchColor"), QStringLiteral("ui.twitchColor_32fc6d")},
        {QStringLiteral("tiktokColor"), QStringLiteral("ui.tiktokColor_f0f6ce")},
        {QStringLiteral("gap"), QStringLiteral("ui.itemGap_12c772")},
        {QStringLiteral("radius"), QStringLiteral("ui.cornerRadius_c7a86e")},
        {QStringLiteral("authorSize"), QStringLiteral("widgets.customization.authorSize")},
        {QStringLiteral("platformSize"), QStringLiteral("widgets.customization.platformSize")},
        {QStringLiteral("platformGap"), QStringLiteral("widgets.customization.platformGap")},
        {QStringLiteral("badgeSize"), QStringLiteral("widgets.customization.badgeSize")},
        {QStringLiteral("entryBackground"), QStringLiteral("ui.entryBackground_37fab5")},
        {QStringLiteral("accentColor"), QStringLiteral("ui.accentColor_e49578")},
        {QStringLiteral("entryGap"), QStringLiteral("ui.entryInnerGap_495b08")},
        {QStringLiteral("nameSize"), QStringLiteral("ui.nameSize_ef6b3b")},
        {QStringLiteral("background"), QStringLiteral("widgets.customization.background")},
        {QStringLiteral("eventSymbolSize"), QStringLiteral("widgets.customization.eventSymbolSize")},
        {QStringLiteral("avatarSize"), QStringLiteral("ui.avatarSize_6daf85")},
        {QStringLiteral("messageSize"), QStringLiteral("ui.messageSize_94dabc")},
        {QStringLiteral("enterDuration"), QStringLiteral("ui.enterDuration_d37373")},
        {QStringLiteral("widgetPadding"), QStringLiteral("ui.widgetPadding_0f43d2")},
        {QStringLiteral("avatarBodyGap"), QStringLiteral("ui.avatarTextGap_971f06")},
        {QStringLiteral("bodyOffsetY"), QStringLiteral("ui.textVerticalOffset_9d253b")},
        {QStringLiteral("headerGap"), QStringLiteral("ui.headerItemGap_d1bd17")},
        {QStringLiteral("messageTopGap"), QStringLiteral("ui.headerMessageGap_cd46bc")},
        {QStringLiteral("eventCardRadius"), QStringLiteral("ui.eventCardRadius_368ffd")},
        {QStringLiteral("eventAvatarSize"), QStringLiteral("ui.eventAvatarSize_d932d8")},
        {QStringLiteral("giftColor"), QStringLiteral("ui.giftColor_63ba12")},
        {QStringLiteral("subscriptionColor"), QStringLiteral("ui.subscriptionColor_6067f8")},
        {QStringLiteral("followColor"), QStringLiteral("ui.followColor_cd0cd7")},
        {QStringLiteral("giftPanelBackground"), QStringLiteral("ui.giftPanelBackground_3b019e")},
        {QStringLiteral("likesSize"), QStringLiteral("ui.likesSize_f379a7")},
        {QStringLiteral("coinsSize"), QStringLiteral("ui.coinsSize_39509b")},
        {QStringLiteral("moveDuration"), QStringLiteral("ui.moveDuration_d452b1")},
        {QStringLiteral("imageSize"), QStringLiteral("ui.imageSize_33c086")},
    };
    return keys;
}

// The chat editor's sections: a title key and the field keys it holds.
struct AppearanceChatSection {
    // A plain literal that grouping reads as Latin-1 and passes to the translator, so it has to
    // stay within that character set.
    const char *titleKey;
    QStringList keys;
};

const QList<AppearanceChatSection> &appearanceChatSections()
{
    // The order here is the order of the groups on screen. A key belongs in one section: grouping
    // tests each section by itself, so a key listed twice would give two controls for the same
    // variable. The order of the keys inside a section has no effect, since fields keep the
    // schema's order.
    static const QList<AppearanceChatSection> sections{
        {"widgets.customization.sectionAvatar", {"avatarSize", "eventAvatarSize", "avatarBodyGap"}},
        {"widgets.customization.sectionName", {"authorSize", "headerGap", "bodyOffsetY"}},
        {"widgets.customization.sectionMessage", {"messageSize", "fontFamily", "fontSize", "textColor", "messageTopGap"}},
        {"widgets.customization.sectionPlatform",
         {"platformSize", "platformGap", "youtubeColor", "twitchColor", "tiktokColor", "kickColor"}},
        {"widgets.customization.sectionBadges", {"badgeSize"}},
        {"widgets.customization.sectionEvents",
         {"eventSymbolSize", "eventCardRadius", "eventBackground", "giftColor", "subscriptionColor", "followColor",
          "giftPanelBackground"}},
        {"widgets.customization.sectionSpacing", {"gap", "widgetPadding", "messageBackground", "radius"}},
        {"widgets.customization.sectionMotion", {"enterDuration"}},
    };
    return sections;
}

// A linear search in which the first entry of that name wins. No entry gives nullopt, which
// differs from an entry with an empty value: the callers fall back to a default for the former and
// keep the latter.
std::optional<QString> appearanceDefaultOf(const WidgetThemeConfig::CssVariables &variables, const QString &name)
{
    for (const auto &[variable, value] : variables)
        if (variable == name)
            return value;
    return std::nullopt;
}

// The reset link may be null, which leaves the label alone. The stretch at the end takes the spare
// width and keeps the link right beside the label.
QWidget *appearanceLabelRow(LumoraThemeScope &theme, const QString &label, QWidget *resetAction)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *text = new LumoraText(theme, label, [](const LumoraTextTheme &t) { return t.bodyMedium; },
                                LumoraTextColor::primary);
    text->setObjectName(QStringLiteral("field-label"));
    layout->addWidget(text);
    if (resetAction)
        layout->addWidget(resetAction);
    layout->addStretch(1);
    return row;
}

} // namespace

// These titles do more than show: the editor also builds object names and the keys of the
// remembered open state from them.
QString WidgetAppearanceLabels::group(const Translator &translator, WidgetCustomizationGroup group)
{
    switch (group) {
    case WidgetCustomizationGroup::typography:
        return translator.text(QStringLiteral("ui.typography_f4beb9"));
    case WidgetCustomizationGroup::appearance:
        return translator.text(QStringLiteral("ui.colorsSurfaces_33083d"));
    case WidgetCustomizationGroup::layout:
        return translator.text(QStringLiteral("ui.layoutSpacing_417225"));
    case WidgetCustomizationGroup::animation:
        return translator.text(QStringLiteral("ui.animation_62afd2"));
    }
    return {};
}

QString WidgetAppearanceLabels::field(const Translator &translator, const QString &key)
{
    // The platform's own name needs no translation.
    if (key == QLatin1String("kickColor"))
        return QStringLiteral("Kick");
    // The table function returns the same static hash each time by reference, which is what makes
    // it valid to compare this iterator with cend from a second call.
    const auto found = appearanceFieldLabelKeys().constFind(key);
    if (found == appearanceFieldLabelKeys().cend())
        return humanize(key);
    return translator.text(*found);
}

// Splits a camel case key into words and makes its first letter a capital: "bodyOffsetY" becomes
// "Body Offset Y". An empty key gives an empty text.
QString WidgetAppearanceLabels::humanize(const QString &key)
{
    QString result;
    result.reserve(key.size() + 4);
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        // A space goes in where a capital follows a small letter or a digit. A run of capitals
        // stays together along with what follows it, so "maxURLSize" becomes "Max URLSize".
        if (i > 0 && c.isUpper()) {
            const QChar before = key.at(i - 1);
            if (before.isLower() || before.isDigit())
                result.append(QLatin1Char(' '));
        }
        result.append(c);
    }
    if (!result.isEmpty())
        result[0] = result.at(0).toUpper();
    return result;
}

// Reduces a CSS font stack to its first family without quotes: "'Open Sans', Arial, sans-serif"
// gives Open Sans. It serves for display and sorting; the full stack remains the value that is
// stored.
QString WidgetAppearanceLabels::font(const QString &stack)
{
    QString first = stack.section(QLatin1Char(','), 0, 0).trimmed();
    first.remove(QLatin1Char('"'));
    first.remove(QLatin1Char('\''));
    return first;
}

// Fills in what the schema leaves out: a minimum of 0, a maximum 100 above the minimum and a step
// of 1. A field with a minimum of 8 and no maximum thus runs from 8 to 108. Kinds other than
// duration are counted in px.
WidgetAppearanceNumber WidgetAppearanceNumber::of(const WidgetCustomizationField &field)
{
    WidgetAppearanceNumber number;
    number.unit = field.kind() == WidgetCustomizationFieldKind::duration ? QStringLiteral("ms") : QStringLiteral("px");
    number.min = field.min().value_or(0);
    number.max = field.max().value_or(number.min + 100);
    number.step = field.step().value_or(1);
    return number;
}

// Reads the number in front of the unit: with px, "24px" gives 24, while "1.5em" has another unit
// and gives the minimum. The result is not held to the range here; the numeric field does that
// with clamped.
double WidgetAppearanceNumber::current(const QString &value) const
{
    if (!value.endsWith(unit))
        return min;
    bool ok = false;
    const double parsed = value.left(value.size() - unit.size()).toDouble(&ok);
    // Stored values are validated; a text that still is no number shows min.
    return ok && std::isfinite(parsed) ? parsed : min;
}

// std::clamp is undefined when its lower bound exceeds its upper one. Taking the larger of the two
// as the upper bound collapses such a range to min: with min 10 and max 5 each number becomes 10.
double WidgetAppearanceNumber::clamped(double number) const { return std::clamp(number, min, std::max(min, max)); }

// Moves a slider position to the nearest step counted from min. With min 8 and step 4, position 15
// is 1.75 steps up, rounds to 2 and gives 16. The clamp comes last, so a maximum that lies off the
// grid can still be reached: with max 15 the same position gives 15. The step must not be zero, as
// it is the divisor.
double WidgetAppearanceNumber::snapped(double position) const
{
    // std::round takes halves away from zero; the grid starts at min.
    const double n = std::round((position - min) / step);
    return clamped(n * step + min);
}

// Writes the value that current reads back. Whole numbers get no decimal point, so 16 becomes
// "16px".
QString WidgetAppearanceNumber::text(double number) const
{
    // The size limit keeps the cast to a 64-bit integer within range; larger numbers take the path
    // below.
    if (number == std::floor(number) && std::abs(number) < 1e15)
        return QString::number(static_cast<qint64>(number)) + unit;
    // One decimal is kept, with halves rounded away from zero: 1.25 becomes "1.3px". A number that
    // rounds to a whole one loses its ".0", so 2.04 becomes "2px".
    QString rounded = QString::number(std::round(number * 10) / 10, 'f', 1);
    if (rounded.endsWith(QLatin1String(".0")))
        rounded.chop(2);
    return rounded + unit;
}

// Merges the schema's fonts, the theme's families and the value in force into one list without
// duplicates, so that a font set elsewhere can still be picked.
QStringList widgetAppearanceFontOptions(const QStringList &fieldOptions, const QStringList &themeFamilies,
                                        const QString &value)
{
    QStringList options;
    // Entries are compared as exact text. Two stacks with the same first family but different
    // fallbacks both stay and look alike in the list.
    const auto add = [&options](const QString &entry) {
        if (!options.contains(entry))
            options.append(entry);
    };
    for (const QString &option : fieldOptions)
        add(option);
    for (const QString &family : themeFamilies)
        add(family);
    if (const QString trimmed = value.trimmed(); !trimmed.isEmpty())
        add(trimmed);
    // Sorts by the displayed name without regard to case, not by the raw stack, where a leading
    // quote would decide the place. Being stable, it leaves entries of the same name in the order
    // they were added: schema, theme, current value.
    std::stable_sort(options.begin(), options.end(), [](const QString &a, const QString &b) {
        return WidgetAppearanceLabels::font(a).toLower() < WidgetAppearanceLabels::font(b).toLower();
    });
    return options;
}

WidgetAppearanceNumericField::WidgetAppearanceNumericField(LumoraThemeScope &theme, const Translator &translator,
                                                           const QString &label, double current,
                                                           const WidgetAppearanceNumber &number,
                                                           std::function<void(double)> onChanged,
                                                           QWidget *resetAction, QWidget *parent)
    : QWidget(parent),
      _value(nullptr),
      _minus(new LumoraIconButton(theme, QStringLiteral("assets/svg/minus.svg"),
                                  translator.text(QStringLiteral("ui.fieldDecrease"), {{QStringLiteral("name"), label}}),
                                  LumoraButtonVariant::ghost, LumoraButtonSize::small)),
      _slider(new LumoraSlider(theme)),
      _plus(new LumoraIconButton(theme, QStringLiteral("assets/svg/add.svg"),
                                 translator.text(QStringLiteral("ui.fieldIncrease"), {{QStringLiteral("name"), label}}),
                                 LumoraButtonVariant::ghost, LumoraButtonSize::small))
{
    // The text, the slider and both buttons start from this clamped number, so a stored value
    // outside the range shows as the nearest end. It changes nothing by itself: until the user
    // acts, nothing is reported.
    const double shown = number.clamped(current);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(4);
    top->addWidget(appearanceLabelRow(theme, label, resetAction), 1);
    _value = new LumoraText(theme, number.text(shown), [](const LumoraTextTheme &t) { return t.labelMedium; },
                            LumoraTextColor::muted);
    _value->setObjectName(QStringLiteral("number"));
    top->addWidget(_value);
    column->addLayout(top);
    auto *controls = new QHBoxLayout;
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(8);
    _minus->setObjectName(QStringLiteral("decrease"));
    _plus->setObjectName(QStringLiteral("increase"));
    _slider->setAccessibleName(label);
    controls->addWidget(_minus);
    controls->addWidget(_slider, 1);
    controls->addWidget(_plus);
    column->addLayout(controls);
    _slider->setRange(number.min, number.max);
    _slider->setValue(shown);
    _slider->setAccessibleName(label);
    _slider->setAccessibleDescription(_value->text());
    // Without a callback the field is a display: all three controls are disabled and the
    // constructor returns before it connects them. With one, a button is still disabled when the
    // value already stands at its end of the range.
    const bool acts = static_cast<bool>(onChanged);
    _minus->setEnabled(acts && shown > number.min);
    _plus->setEnabled(acts && shown < number.max);
    _slider->setEnabled(acts);
    if (!acts)
        return;
    // The three handlers share one callback object instead of a copy each, so a callback that
    // carries state has the same state whichever control is used.
    auto report = std::make_shared<std::function<void(double)>>(std::move(onChanged));
    // The step starts from the number the field was built with, as shown is captured by value. The
    // clamp shortens the last step: 3 less a step of 5 with a minimum of 0 reports 0.
    connect(_minus, &LumoraIconButton::clicked, this,
            [report, number, shown] { (*report)(number.clamped(shown - number.step)); });
    connect(_plus, &LumoraIconButton::clicked, this,
            [report, number, shown] { (*report)(number.clamped(shown + number.step)); });
    // Each position is snapped before it is shown or reported. With a range from 0 to 10 and a
    // step of 2, a drag to 4.7 is 2.35 steps, so the thumb, the text and the report all say 4.
    connect(_slider, &LumoraSlider::changed, this, [this, report, number](qreal position) {
        // The thumb and the value follow a drag at once.
        const double snapped = number.snapped(position);
        // The field is brought up to date first and the report goes out last, so the callback
        // finds the snapped number already on show.
        _slider->setValue(snapped);
        _value->setText(number.text(snapped));
        (*report)(snapped);
    });
}

QString WidgetAppearanceNumericField::shownText() const { return _value->text(); }

// The select holds whole font stacks and displays their first family, so the callback receives the
// full stack to store. The state line below the label tells whether the value differs from the
// theme's.
WidgetAppearanceFontField::WidgetAppearanceFontField(LumoraThemeScope &theme, const Translator &translator,
                                                     const QString &label, const QString &value,
                                                     const QStringList &options, bool customized,
                                                     std::function<void(const QString &)> onChanged,
                                                     QWidget *resetAction, QWidget *parent)
    : QWidget(parent),
      _select(new LumoraSelect<QString>(theme, [](const QString &stack) { return WidgetAppearanceLabels::font(stack); })),
      _layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(16);
    auto *texts = new QWidget;
    auto *column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(appearanceLabelRow(theme, label, resetAction));
    auto *state = new LumoraText(theme,
                                 translator.text(customized ? QStringLiteral("ui.customized_78cdab")
                                                            : QStringLiteral("ui.themeDefault_a99097")),
                                 [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
    state->setObjectName(QStringLiteral("field-state"));
    column->addWidget(state);
    _layout->addWidget(texts, 1);
    _select->setObjectName(QStringLiteral("font-select"));
    _select->setAccessibleName(label);
    _select->setItems(options);
    // The match is by exact text, so an empty value, or one with spaces around it that was trimmed
    // for the list, is not found. Nothing is selected then, and the placeholder names the font in
    // force.
    if (options.contains(value)) {
        _select->setValue(value);
    } else {
        _select->setValue(std::nullopt);
        _select->setPlaceholder(WidgetAppearanceLabels::font(value));
    }
    // Set after the initial value, so filling the select above cannot be taken for a choice by the
    // user.
    if (onChanged)
        _select->setOnChanged(std::move(onChanged));
    _layout->addWidget(_select);
    // There is no width to go by yet, which -1 stands for; resizeEvent passes the real one.
    arrange(-1);
}

void WidgetAppearanceFontField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

// Applies the width limits that go with the arrangement. When arrangeWidgetSetting returns false
// the present limits stay, which saves work on each resize event of a drag.
void WidgetAppearanceFontField::arrange(int width)
{
    if (!arrangeWidgetSetting(*_layout, _stacked, width))
        return;
    if (_stacked) {
        // Both limits have to be undone, because setFixedWidth in the other branch sets the
        // minimum and the maximum alike.
        _select->setMinimumWidth(0);
        _select->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        _select->setFixedWidth(280);
    }
}

// Builds the control for one field and turns its result into the text of a CSS value. The callback
// must not be empty: the reset link and the controls call it without a check. The group meets this
// by passing a lambda of its own that does the checking.
QWidget *widgetAppearanceField(LumoraThemeScope &theme, const Translator &translator,
                               const WidgetCustomizationField &field, const QString &value,
                               const QString &themeDefault, const QStringList &fontFamilies,
                               std::function<void(const QString &)> onChanged)
{
    // The comparison is on text, not on meaning: "16px" and "16.0px" count as different, which
    // brings up the reset link and the customized state.
    const bool customized = value != themeDefault;
    const QString label = WidgetAppearanceLabels::field(translator, field.key());
    QWidget *reset = nullptr;
    if (customized)
        // The link writes the theme's value; it does not drop the override.
        reset = new WidgetThemeResetAction(theme, translator, [onChanged, themeDefault] { onChanged(themeDefault); });
    QWidget *control = nullptr;
    // The control is used right after the switch without a null check, so a new field kind needs a
    // case here.
    switch (field.kind()) {
    case WidgetCustomizationFieldKind::color: {
        auto *colour = new LumoraColorField(theme, label,
                                            translator.text(customized ? QStringLiteral("ui.customized_78cdab")
                                                                       : QStringLiteral("ui.themeDefault_a99097")),
                                            reset);
        colour->setValue(value);
        // The colour field is also the context object, so the connection ends when the widget is
        // destroyed.
        QObject::connect(colour, &LumoraColorField::changed, colour, [onChanged](const QString &hex) { onChanged(hex); });
        control = colour;
        break;
    }
    case WidgetCustomizationFieldKind::fontFamily:
        control = new WidgetAppearanceFontField(theme, translator, label, value,
                                                widgetAppearanceFontOptions(field.options(), fontFamilies, value),
                                                customized, onChanged, reset);
        break;
    case WidgetCustomizationFieldKind::length:
    case WidgetCustomizationFieldKind::duration: {
        // Numbers make a round trip through text: "18px" is read as 18, one press of plus with a
        // step of 1 gives 19, and the callback receives "19px".
        const WidgetAppearanceNumber number = WidgetAppearanceNumber::of(field);
        control = new WidgetAppearanceNumericField(
            theme, translator, label, number.current(value), number,
            [onChanged, number](double next) { onChanged(number.text(next)); }, reset);
        break;
    }
    }
    control->setObjectName(QStringLiteral("field-") + field.key());
    control->setProperty("customized", customized);
    return control;
}

// Builds the header with its count and all the fields at once, even for a closed group, whose body
// is merely hidden. Opening it later therefore creates nothing and loses nothing.
WidgetAppearanceGroup::WidgetAppearanceGroup(LumoraThemeScope &theme, const Translator &translator,
                                             const QString &title, QList<Field> fields,
                                             const QStringList &fontFamilies,
                                             std::function<void(const QString &, const QString &)> onChanged,
                                             bool expanded, std::function<void(bool)> onExpandedChanged,
                                             QWidget *parent)
    : QWidget(parent), _theme(theme), _header(new QWidget), _count(nullptr), _body(new QWidget),
      _chevron(new LumoraSvgIcon(QStringLiteral("assets/svg/chevron.svg"), 16, std::nullopt)),
      _onExpandedChanged(std::move(onExpandedChanged)), _expanded(expanded)
{
    // The same text comparison as in widgetAppearanceField, so the count agrees with the number of
    // fields that offer a reset link.
    for (const Field &entry : fields)
        if (entry.value != entry.themeDefault)
            ++_customized;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    _header->setObjectName(QStringLiteral("group-header"));
    _header->setCursor(Qt::PointingHandCursor);
    // A Tab stop: the group draws its focus, Enter or Space opens or closes it.
    _header->setFocusPolicy(Qt::StrongFocus);
    // The header is a plain QWidget, so its clicks, keys and focus changes are all handled by the
    // group in eventFilter.
    _header->installEventFilter(this);
    // A button named by what the header shows, expanded while the group is open.
    lumoraDescribe(_header, [this] {
        LumoraAccessibleFacts facts;
        facts.name = lumoraShownText(*_header);
        facts.hasPopup = true;
        facts.expanded = _expanded;
        facts.leaf = true;
        return facts;
    }, [this] { setExpanded(!_expanded); });
    auto *row = new QHBoxLayout(_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new LumoraText(theme, title, [](const LumoraTextTheme &t) { return t.labelLarge; },
                                  LumoraTextColor::primary),
                   1);
    // The header counts changes if there are some and fields otherwise: six fields with two
    // changed show 2 in the accent colour, and with none changed they show 6, muted.
    if (_customized > 0)
        _count = new LumoraText(theme,
                                translator.text(QStringLiteral("ui.widgetOverridesCount"),
                                                {{QStringLiteral("count"), QString::number(_customized)}}),
                                [](const LumoraTextTheme &t) { return t.labelSmall; }, LumoraTextColor::accent);
    else
        _count = new LumoraText(theme,
                                translator.text(QStringLiteral("ui.widgetControlsCount"),
                                                {{QStringLiteral("count"), QString::number(fields.size())}}),
                                [](const LumoraTextTheme &t) { return t.labelSmall; }, LumoraTextColor::muted);
    _count->setObjectName(QStringLiteral("group-count"));
    row->addWidget(_count);
    _chevron->setRotation(expanded ? 180 : 0);
    row->addWidget(_chevron);
    column->addWidget(_header);
    auto *body = new QVBoxLayout(_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(12);
    body->addWidget(new WidgetSettingDivider(theme));
    for (const Field &entry : fields) {
        // Copied for the lambda, which outlives both the loop entry and the list of fields. The
        // control knows just its value; the variable's name is added here.
        const QString variable = entry.field.cssVariable();
        body->addWidget(widgetAppearanceField(theme, translator, entry.field, entry.value, entry.themeDefault,
                                              fontFamilies, [onChanged, variable](const QString &value) {
                                                  if (onChanged)
                                                      onChanged(variable, value);
                                              }));
    }
    column->addWidget(_body);
    _body->setVisible(expanded);
    // The group paints its own surface and focus ring from the theme, so a theme change has to ask
    // for a repaint.
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

// Mouse, keyboard and the accessible action all end here. A call with the present state returns at
// once, and the callback runs after the body has been shown or hidden.
void WidgetAppearanceGroup::setExpanded(bool expanded)
{
    if (expanded == _expanded)
        return;
    _expanded = expanded;
    _chevron->setRotation(expanded ? 180 : 0);
    _body->setVisible(expanded);
    if (_onExpandedChanged)
        _onExpandedChanged(expanded);
}

QString WidgetAppearanceGroup::countText() const { return _count->text(); }

bool WidgetAppearanceGroup::eventFilter(QObject *watched, QEvent *event)
{
    // As with other buttons, a left press counts when it is released over the header; dragging off
    // it first cancels the click.
    if (watched == _header && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && _header->rect().contains(mouse->position().toPoint())) {
            setExpanded(!_expanded);
            return true;
        }
    }
    if (watched == _header && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad's Enter key arrives with the keypad modifier set, so that one is masked out.
        // With Ctrl, Shift or Alt held the key is left alone and goes on to its usual handling.
        if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            setExpanded(!_expanded);
            return true;
        }
    }
    // The ring is drawn by the group and not by the header, so the group must repaint when the
    // header's focus changes. The event is not consumed.
    if (watched == _header && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void WidgetAppearanceGroup::paintEvent(QPaintEvent *)
{
    // The surface goes first, as the ring is drawn over it. The ring follows the edge of the whole
    // group, although the focus belongs to the header.
    paintWidgetInsetSurface(*this, _theme);
    if (_header->hasFocus()) {
        QPainter painter(this);
        paintLumoraFocusRing(painter, _theme, QRectF(rect()), widgetInsetSurfaceRadius);
    }
}

// Sorts the fields into titled groups, by the chat sections or by the schema's own group kinds.
// Both ways drop fields the schema hides from the editor, keep the schema's order inside a group
// and leave out groups that end up empty. A schema with nothing to show gives an empty list.
QList<WidgetAppearanceEditor::Grouping> WidgetAppearanceEditor::grouping(const Translator &translator,
                                                                         const WidgetCustomizationSchema &schema,
                                                                         bool sectioned)
{
    QList<WidgetCustomizationField> shown;
    for (const WidgetCustomizationField &field : schema.fields())
        if (field.showInEditor())
            shown.append(field);
    QList<Grouping> groups;
    if (sectioned) {
        // Remembers which keys found a section, so that the rest can be gathered afterwards.
        QSet<QString> placed;
        for (const AppearanceChatSection &section : appearanceChatSections()) {
            Grouping group{translator.text(QString::fromLatin1(section.titleKey)), {}};
            for (const WidgetCustomizationField &field : shown)
                if (section.keys.contains(field.key())) {
                    group.fields.append(field);
                    placed.insert(field.key());
                }
            if (!group.fields.isEmpty())
                groups.append(group);
        }
        // Fields that no section lists, such as entryGap, land in this last group, so a new schema
        // field shows up without an entry in the section table.
        Grouping other{translator.text(QStringLiteral("widgets.customization.sectionOther")), {}};
        for (const WidgetCustomizationField &field : shown)
            if (!placed.contains(field.key()))
                other.fields.append(field);
        if (!other.fields.isEmpty())
            groups.append(other);
        return groups;
    }
    // This list sets the order on screen and also decides what appears: unlike the chat sections
    // there is no group for the rest, so a new group kind has to be added here.
    for (WidgetCustomizationGroup kind : {WidgetCustomizationGroup::typography, WidgetCustomizationGroup::appearance,
                                          WidgetCustomizationGroup::layout, WidgetCustomizationGroup::animation}) {
        Grouping group{WidgetAppearanceLabels::group(translator, kind), {}};
        for (const WidgetCustomizationField &field : shown)
            if (field.group() == kind)
                group.fields.append(field);
        if (!group.fields.isEmpty())
            groups.append(group);
    }
    return groups;
}

WidgetAppearanceEditor::WidgetAppearanceEditor(LumoraThemeScope &theme, const Translator &translator,
                                               const WidgetAppearanceInputs &inputs, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("appearance-editor"));
    const QList<Grouping> groups = grouping(translator, inputs.schema, inputs.isChat);
    // Without groups the editor takes up no space and builds neither the card nor the reset
    // button. Callers recognize this state by the empty groups list.
    if (groups.isEmpty()) {
        setFixedSize(0, 0);
        return;
    }
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new LumoraCard(theme);
    outer->addWidget(card);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new LumoraText(theme, translator.text(QStringLiteral("ui.appearanceDetails_5a91c2")),
                                     [](const LumoraTextTheme &t) { return t.titleSmall; }, LumoraTextColor::primary));
    auto *hint = new LumoraText(theme, translator.text(QStringLiteral("ui.openOnlyTheGroupYouNeedChanges_23d071")),
                                [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
    hint->setWrap(true);
    column->addWidget(hint);
    column->addSpacing(4);

    // A pointer that may be null. The copies in the closures below refer to the same map as the
    // inputs do, which is how the open state outlasts this editor.
    const WidgetEditorExpansion expansion = inputs.expansion;
    bool anyCustomized = false;
    for (const Grouping &grouping : groups) {
        QList<WidgetAppearanceGroup::Field> fields;
        for (const WidgetCustomizationField &field : grouping.fields) {
            // Two lookups with fallbacks. The default is the theme's entry, or else the schema's;
            // the value is the widget's own entry, or else that default. With "16px" in the
            // schema, "18px" among the theme defaults and "20px" in the widget's variables, the
            // field shows 20px and resets to 18px. Without the last one it shows 18px and counts
            // as not customized.
            const QString themeDefault =
                appearanceDefaultOf(inputs.themeDefaults, field.cssVariable()).value_or(field.defaultValue());
            const QString value =
                appearanceDefaultOf(inputs.theme.cssVariables(), field.cssVariable()).value_or(themeDefault);
            anyCustomized = anyCustomized || value != themeDefault;
            fields.append({field, value, themeDefault});
        }
        // The key contains the translated title, so an open state remembered in one language is
        // not found in another. A key that is not in the map leaves the group closed.
        const QString key = QStringLiteral("appearance.") + grouping.title;
        auto *group = new WidgetAppearanceGroup(
            theme, translator, grouping.title, fields, inputs.fontFamilies,
            [onChange = inputs.onChange](const QString &variable, const QString &value) {
                if (onChange)
                    onChange(variable, value);
            },
            expansion && expansion->value(key),
            [expansion, key](bool open) {
                // Closing is stored too, as false, so a group that was open before does not open
                // again in the next editor.
                if (expansion)
                    expansion->insert(key, open);
            });
        group->setObjectName(QStringLiteral("group-") + grouping.title);
        column->addWidget(group);
        _groups.append(group);
    }
    column->addSpacing(4);
    auto *reset = new LumoraButton(theme, translator.text(QStringLiteral("ui.resetAllToThemeDefaults_636084")),
                                   LumoraButtonVariant::ghost, LumoraButtonSize::small);
    reset->setLeadingIcon(QStringLiteral("assets/svg/reset.svg"));
    reset->setObjectName(QStringLiteral("reset-all"));
    // Worked out once from the values above; changes made through the fields do not update the
    // button in place.
    reset->setEnabled(anyCustomized);
    // The callback is copied into the handler, because the inputs are a reference that need not
    // outlive the constructor.
    connect(reset, &LumoraButton::clicked, this, [onReset = inputs.onReset] {
        if (onReset)
            onReset();
    });
    column->addWidget(reset, 0, Qt::AlignLeft);
    _resetAll = reset;
    card->setContent(content);
}

QWidget *widgetAdvancedAppearanceSection(LumoraThemeScope &theme, const Translator &translator,
                                         const WidgetAppearanceInputs &inputs)
{
    // The editor is built first because its groups tell whether there is anything to show. It has
    // no parent yet, so it must be deleted by hand when it is dropped, and the caller receives
    // null instead of an empty section.
    auto *editor = new WidgetAppearanceEditor(theme, translator, inputs);
    if (editor->groups().isEmpty()) {
        delete editor;
        return nullptr;
    }
    WidgetAdvancedSettingsSection::Options options;
    options.icon = QStringLiteral("assets/svg/settings.svg");
    const WidgetEditorExpansion expansion = inputs.expansion;
    // The section's own key. The groups inside use "appearance." followed by their title, so the
    // two kinds share one map without clashing.
    const QString key = QStringLiteral("appearance");
    options.initiallyExpanded = expansion && expansion->value(key);
    auto *section = new WidgetAdvancedSettingsSection(theme, translator, editor, std::move(options));
    section->setObjectName(QStringLiteral("advanced-section"));
    // The section is the context object, so the connection goes away with it. Its state is written
    // on each change, which lets a rebuilt section start out the way the user left it.
    QObject::connect(section, &WidgetAdvancedSettingsSection::expandedChanged, section, [expansion, key](bool open) {
        if (expansion)
            expansion->insert(key, open);
    });
    return section;
}

#include "moc_widget_appearance_editor.cpp"
