/*
 * Builds a captioned box with a digit entry between two step buttons, and keeps text, held value
 * and button states in step. Typing goes through onEdited(), which leaves the text alone unless it
 * exceeds the maximum; steps, Enter and loss of focus go through setValue(), which rewrites it.
 * Both end in changed(). The value is parsed from the text on each read, with the held value as
 * fallback. The field itself paints the frame behind its child widgets, blended from the hover and
 * focus tweens.
 */
#include "ui/design_system/controls/lumora_number_field.h"

#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_number_step_button.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// Keeps ASCII digits only: "1a2-3" becomes "123". A minus sign is dropped too, as are the digits
// of other scripts.
QString digitsOnly(const QString &text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    return digits;
}

} // namespace

// A maximum below the minimum is raised to it (5 and 3 give 5 to 5), because std::clamp needs
// ordered bounds. The held value starts at the minimum, so a field with no text yet reads as that.
LumoraNumberField::LumoraNumberField(LumoraThemeScope &theme, const QString &label, int min, int max, qreal width,
                                     QWidget *parent)
    : QWidget(parent), _theme(theme), _min(min), _max(std::max(min, max)), _width(width), _held(min)
{
    _hover = new LumoraTween(*this, _theme, 180ms);
    _focus = new LumoraTween(*this, _theme, 180ms);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _label = new LumoraText(
        theme, label, [](const LumoraTextTheme &t) { return t.labelMedium; }, LumoraTextColor::primary, this);
    column->addWidget(_label);
    column->addSpacing(8);

    _box = new QWidget(this);
    _box->setFixedSize(static_cast<int>(width), 40);
    _box->setAttribute(Qt::WA_Hover);
    // The box is a plain widget, so its enter and leave events are picked up through
    // eventFilter().
    _box->installEventFilter(this);
    auto *row = new QHBoxLayout(_box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _minus = new LumoraNumberStepButton(theme, QStringLiteral("assets/svg/minus.svg"), theme.kitTexts().decrease(), _box);
    _plus = new LumoraNumberStepButton(theme, QStringLiteral("assets/svg/add.svg"), theme.kitTexts().increase(), _box);
    _input = new LumoraInput(theme, 1, _box);
    _input->setFramed(false);
    _input->setHorizontalPadding(4);
    _input->setTextAlignment(Qt::AlignHCenter);
    _input->setInputFilter(digitsOnly);
    _input->setTextStyle([](const LumoraTextTheme &t) { return t.bodyMedium.withWeight(600); },
                         [this] { return _theme.palette().textPrimary; });
    _input->setPlaceholderStyle([](const LumoraTextTheme &t) { return t.bodyMedium; }, [this] {
        return withAlpha(_theme.palette().textMuted, _theme.components().controlBorderOpacity);
    });
    if (auto *line = _input->lineEdit())
        line->setInputMethodHints(Qt::ImhDigitsOnly);
    // Assistive technology reads the field by its caption and the step
    // buttons with the field they step (three pairs sit side by side).
    _input->setLabelledBy(_label);
    _minus->setAccessibleName(theme.kitTexts().decreaseField(label));
    _plus->setAccessibleName(theme.kitTexts().increaseField(label));
    row->addWidget(_minus);
    row->addWidget(_input, 1, Qt::AlignVCenter);
    row->addWidget(_plus);
    column->addWidget(_box, 0, Qt::AlignLeft);

    connect(_input, &LumoraInput::edited, this, &LumoraNumberField::onEdited);
    // Looks redundant but normalises the text: with a minimum of 10, "3" reads as 10 and is
    // written back as "10". changed() is emitted even if the value is the same.
    connect(_input, &LumoraInput::submitted, this, [this] { setValue(value()); });
    connect(_input, &LumoraInput::focusChanged, this, [this](bool focused) {
        _focus->setTarget(focused);
        if (!focused)
            setValue(value());
    });
    // Widened to 64 bits before the step, so a value at the limit of int cannot overflow before
    // setValue() clamps it. An emptied field steps from its held value: 7 becomes 8 on plus.
    connect(_minus, &LumoraNumberStepButton::pressed, this, [this] { setValue(qint64(value()) - 1); });
    connect(_plus, &LumoraNumberStepButton::pressed, this, [this] { setValue(qint64(value()) + 1); });
    connect(&_theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
    refreshButtons();
}

// The fallback is clamped as well as the parsed number. In 1 to 100, "250" gives 100, and an empty
// text with fallback 7 gives 7. Digits too long for 64 bits also fail to parse and yield the
// fallback, which is why onEdited() handles them itself.
int LumoraNumberField::valueOf(const QString &text, int min, int max, int fallback)
{
    bool ok = false;
    const qlonglong parsed = text.trimmed().toLongLong(&ok);
    const qlonglong value = ok ? parsed : fallback;
    return static_cast<int>(std::clamp<qlonglong>(value, min, max));
}

int LumoraNumberField::value() const
{
    return valueOf(_input->text(), _min, _max, _held);
}

QString LumoraNumberField::text() const
{
    return _input->text();
}

void LumoraNumberField::setText(const QString &text)
{
    _input->setText(text);
    // Read back after the text is written: a text that does not parse leaves the held value as it
    // was. The text is not rewritten, so "500" with a maximum of 100 stays as given while the
    // value is 100.
    _held = value();
    refreshButtons();
    update();
}

void LumoraNumberField::setPlaceholder(const QString &placeholder)
{
    _input->setPlaceholder(placeholder);
}

bool LumoraNumberField::isFocused() const
{
    return _input->isFocused();
}

void LumoraNumberField::setValue(qint64 value)
{
    const int clamped = static_cast<int>(std::clamp<qint64>(value, _min, _max));
    _held = clamped;
    _input->setText(QString::number(clamped));
    refreshButtons();
    update();
    // Emitted last, so a listener that reads the field finds the new text, value and button
    // states.
    emit changed(clamped);
}

void LumoraNumberField::onEdited(const QString &text)
{
    // Emptying reports nothing and keeps the held value, so the user can clear the field and type
    // another number.
    if (text.isEmpty()) {
        refreshButtons();
        update();
        return;
    }
    bool ok = false;
    const qlonglong typed = text.toLongLong(&ok);
    if (!ok) {
        // Digits only, yet too long for a number: more than any maximum.
        if (digitsOnly(text) == text)
            setValue(_max);
        return;
    }
    if (typed > _max) {
        setValue(_max);
        return;
    }
    // Only the report is clamped, not the text. With a minimum of 10, typing "25" reports 10 after
    // the "2" and then 25; rewriting the text at the first digit would spoil the entry.
    _held = static_cast<int>(std::clamp<qlonglong>(typed, _min, _max));
    refreshButtons();
    update();
    emit changed(_held);
}

// Works from the clamped value, so a text below the minimum disables minus, and equal bounds
// disable both buttons.
void LumoraNumberField::refreshButtons()
{
    const int current = value();
    _minus->setEnabled(current > _min);
    _plus->setEnabled(current < _max);
}

QRect LumoraNumberField::boxRect() const
{
    return _box->geometry();
}

QColor LumoraNumberField::boxBorder() const
{
    const LumoraPalette &p = _theme.palette();
    const QColor rest = lerpColor(withAlpha(p.border, 0.72), withAlpha(p.border, 1.0), _hover->value());
    // Focus is blended over the hover result, so the accent takes over from the hover border as
    // focus comes in.
    return lerpColor(rest, withAlpha(_theme.accent(), _theme.components().controlBorderOpacity), _focus->value());
}

QColor LumoraNumberField::boxFill() const
{
    const LumoraPalette &p = _theme.palette();
    // The stronger of the two states counts, not their sum: hover 0.3 with focus 0.8 gives 0.8.
    return lerpColor(p.surfaceHover, p.surfacePressed, std::max(_hover->value(), _focus->value()));
}

void LumoraNumberField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = _theme.components().controlRadius;
    painter.setPen(QPen(boxBorder(), 1));
    painter.setBrush(boxFill());
    // The half-pixel inset centres the 1 px pen inside the box's edge pixels, which keeps the line
    // sharp and within the box.
    painter.drawRoundedRect(QRectF(boxRect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

bool LumoraNumberField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _box) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter) {
            _hovered = true;
            _hover->setTarget(true);
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave) {
            _hovered = false;
            _hover->setTarget(false);
        }
    }
    // The filter only observes: the box still gets its own events.
    return QWidget::eventFilter(watched, event);
}

#include "moc_lumora_number_field.cpp"
