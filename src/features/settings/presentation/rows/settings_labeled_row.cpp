/*
 * Lays out a text block and a control side by side or stacked, switching as the row's width
 * crosses a threshold. The constructor builds the texts once and starts in the wide arrangement.
 * Each resize then compares the new width with the threshold and rebuilds the layout only when the
 * answer changes, reusing the same two widgets.
 */
#include "features/settings/presentation/rows/settings_labeled_row.h"

#include "ui/design_system/accessibility/lumora_accessible.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_text_theme.h"
#include "ui/design_system/theme/lumora_theme.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace {

constexpr int labeledRowVerticalPadding = 8;
constexpr int labeledRowWideGap = 24;
constexpr int labeledRowStackedGap = 12;

} // namespace

// A null control is replaced by an empty widget, so the label and layout calls have one to work
// on. The enabled flag changes only the text colours here; the control itself is not disabled.
SettingsLabeledRow::SettingsLabeledRow(LumoraThemeScope &theme, Options options, QWidget *parent)
    : QWidget(parent), _control(options.control ? options.control : new QWidget), _textBlock(new QWidget),
      _enabled(options.enabled), _wideAlignment(options.wideAlignment), _stackingWidth(options.stackingWidth)
{
    // A local copy lets the description's colour callback capture the flag by value, since the
    // options are gone once the constructor returns.
    const bool enabled = options.enabled;
    auto *text = new QVBoxLayout(_textBlock);
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(4);
    _label = new LumoraText(
        theme, options.label, [](const LumoraTextTheme &styles) { return styles.titleSmall; },
        enabled ? LumoraText::Color(LumoraTextColor::primary) : LumoraText::Color(LumoraTextColor::muted));
    _label->setWrap(true);
    text->addWidget(_label);
    lumoraLabelControl(_control, _label);
    if (options.description) {
        _description = new LumoraText(
            theme, *options.description, [](const LumoraTextTheme &styles) { return styles.bodySmall.withHeight(1.4); },
            [enabled](const LumoraTheme &t) {
                QColor muted = t.palette().textMuted;
                // A disabled row's description keeps 56 % of the muted colour's alpha: 1.0 becomes
                // 0.56.
                if (!enabled)
                    muted.setAlphaF(muted.alphaF() * 0.56f);
                return muted;
            });
        _description->setWrap(true);
        text->addWidget(_description);
    }
    _layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    _layout->setContentsMargins(0, labeledRowVerticalPadding, 0, labeledRowVerticalPadding);
    arrange(false);
}

void SettingsLabeledRow::arrange(bool stacked)
{
    _stacked = stacked;
    // Deleting a layout item does not delete its widget, so the text block and control survive and
    // are added again below.
    while (_layout->count() > 0)
        delete _layout->takeAt(0);
    if (stacked) {
        _layout->setDirection(QBoxLayout::TopToBottom);
        _layout->setSpacing(labeledRowStackedGap);
        _layout->addWidget(_textBlock);
        _layout->addWidget(_control, 0, Qt::AlignLeft);
    } else {
        _layout->setDirection(QBoxLayout::LeftToRight);
        _layout->setSpacing(labeledRowWideGap);
        // The stretch gives the text all spare width, which pushes the control to the far end.
        _layout->addWidget(_textBlock, 1, _wideAlignment);
        _layout->addWidget(_control, 0, _wideAlignment);
    }
    updateGeometry();
}

void SettingsLabeledRow::resizeEvent(QResizeEvent *event)
{
    // The comparison is strict: with a threshold of 420, a width of 419 stacks and 420 does not.
    const bool stacked = event->size().width() < _stackingWidth;
    if (stacked != _stacked)
        arrange(stacked);
    QWidget::resizeEvent(event);
}

#include "moc_settings_labeled_row.cpp"
