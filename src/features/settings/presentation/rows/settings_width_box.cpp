#include "features/settings/presentation/rows/settings_width_box.h"

#include <QVBoxLayout>

#include <algorithm>

namespace {

// The box's layout: a layout above asks for the height at the width it
// offers, and the box is never wider than its own width, so a wrapped text
// inside (a notice) is measured at the width it is shown at.
class SettingsWidthBoxLayout final : public QVBoxLayout {
public:
    SettingsWidthBoxLayout(QWidget *box, int width) : QVBoxLayout(box), _boxWidth(width) {}
    int heightForWidth(int width) const override { return QVBoxLayout::heightForWidth(std::min(width, _boxWidth)); }
    int minimumHeightForWidth(int width) const override
    {
        return QVBoxLayout::minimumHeightForWidth(std::min(width, _boxWidth));
    }

private:
    int _boxWidth;
};

} // namespace

SettingsWidthBox::SettingsWidthBox(QWidget *child, int width, QWidget *parent)
    : QWidget(parent), _child(child), _width(width)
{
    auto *layout = new SettingsWidthBoxLayout(this, width);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    setMaximumWidth(width);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize SettingsWidthBox::sizeHint() const
{
    return {_width, QWidget::sizeHint().height()};
}

#include "moc_settings_width_box.cpp"
