/*
 * Shows a widget's scale as a percentage beside a slider and reports slider moves to the owner.
 * The incoming zoom is normalized once for the label and once for the thumb, so both start on the
 * same value. During a drag the handler normalizes the position again for display but passes the
 * raw position on. Nothing here stores the zoom; the label and the slider are the only state.
 */
#include "features/widgets/presentation/editors/widget_zoom_section.h"

#include "features/widgets/domain/widget_zoom.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/localization/translator.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

// Rounds instead of truncating because the product can fall just below a whole number: a
// normalized 1.15 times 100 is 114.99999999999999 in a double, which a plain cast would show as
// 114%. Being static, it can already serve the constructor's initializer list.
QString WidgetZoomSection::percentText(double zoom)
{
    // std::round takes halves away from zero.
    return QString::number(static_cast<int>(std::round(WidgetZoom::normalize(zoom) * 100))) + QLatin1Char('%');
}

WidgetZoomSection::WidgetZoomSection(LumoraThemeScope &theme, const Translator &translator, double zoom,
                                     std::function<void(double)> onChanged, QWidget *parent)
    : QWidget(parent),
      _percent(new LumoraText(theme, percentText(zoom), [](const LumoraTextTheme &t) { return t.labelLarge; },
                              LumoraTextColor::primary)),
      _slider(new LumoraSlider(theme))
{
    setObjectName(QStringLiteral("zoom-section"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new LumoraCard(theme);
    outer->addWidget(card);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    texts->addWidget(new LumoraText(theme, translator.text(QStringLiteral("ui.zoom_9b3cbe")),
                                    [](const LumoraTextTheme &t) { return t.titleSmall; }, LumoraTextColor::primary));
    auto *description = new LumoraText(theme, translator.text(QStringLiteral("ui.scaleTheWholeWidget_c4a658")),
                                       [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
    description->setWrap(true);
    texts->addWidget(description);
    // The stretch of 1 gives the spare width to the texts, where the description wraps, while the
    // percentage keeps its own width at the right.
    top->addLayout(texts, 1);
    _percent->setObjectName(QStringLiteral("zoom-percent"));
    top->addWidget(_percent, 0, Qt::AlignTop);
    column->addLayout(top);
    _slider->setObjectName(QStringLiteral("zoom-slider"));
    _slider->setRange(WidgetZoom::minimum, WidgetZoom::maximum);
    _slider->setValue(WidgetZoom::normalize(zoom));
    _slider->setAccessibleName(translator.text(QStringLiteral("ui.zoom_9b3cbe")));
    _slider->setAccessibleDescription(_percent->text());
    column->addWidget(_slider);
    card->setContent(content);
    // An empty callback makes the card display only: nothing is connected and the slider is
    // disabled, so it cannot move away from a value nobody would receive.
    if (onChanged)
        connect(_slider, &LumoraSlider::changed, this, [this, onChanged = std::move(onChanged)](qreal position) {
            // The thumb and the percentage follow a drag at once, as the
            // controller will store them.
            _slider->setValue(WidgetZoom::normalize(position));
            // The raw position is enough here, as percentText normalizes it the same way as the
            // thumb's value above.
            _percent->setText(percentText(position));
            onChanged(position);
        });
    else
        _slider->setEnabled(false);
}

QString WidgetZoomSection::shownPercent() const { return _percent->text(); }

#include "moc_widget_zoom_section.cpp"
