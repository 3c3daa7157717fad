#include "features/music_screen/presentation/music_setting_row.h"

#include "ui/design_system/accessibility/lumora_accessible.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"

#include <QBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

MusicSettingRow::MusicSettingRow(LumoraThemeScope &theme, const QString &title, const QString &description,
                                 QWidget *control, bool alignTop, QWidget *parent)
    : QWidget(parent), _control(control), _alignTop(alignTop)
{
    _texts = new QWidget(this);
    auto *texts = new QVBoxLayout(_texts);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    auto *titleText = new LumoraText(theme, title, [](const LumoraTextTheme &t) { return t.titleSmall; },
                                     LumoraTextColor::primary, _texts);
    titleText->setWrap(true);
    lumoraLabelControl(control, titleText);
    auto *descriptionText = new LumoraText(
        theme, description,
        [](const LumoraTextTheme &t) {
            LumoraTextStyle style = t.bodySmall;
            style.height = 1.4;
            return style;
        },
        LumoraTextColor::muted, _texts);
    descriptionText->setWrap(true);
    texts->addWidget(titleText);
    texts->addWidget(descriptionText);
    _layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    _layout->setContentsMargins(0, 8, 0, 8);
    arrange(true);
}

void MusicSettingRow::arrange(bool wide)
{
    _wide = wide;
    while (_layout->count() > 0)
        delete _layout->takeAt(0);
    if (wide) {
        _layout->setDirection(QBoxLayout::LeftToRight);
        _layout->setSpacing(16);
        _layout->addWidget(_texts, 1);
        _layout->addWidget(_control, 0, _alignTop ? Qt::AlignTop : Qt::AlignVCenter);
    } else {
        _layout->setDirection(QBoxLayout::TopToBottom);
        _layout->setSpacing(12);
        _layout->addWidget(_texts);
        _layout->addWidget(_control, 0, Qt::AlignLeft);
    }
}

void MusicSettingRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= wideFrom;
    if (wide != _wide)
        arrange(wide);
}

MusicToggleSettingRow::MusicToggleSettingRow(LumoraThemeScope &theme, const QString &title,
                                             const QString &description, bool value,
                                             std::function<void(bool)> onChanged, QWidget *parent)
    : MusicSettingRow(theme, title, description, new LumoraSwitch(theme), true, parent)
{
    LumoraSwitch *toggle = this->toggle();
    toggle->setValue(value);
    if (onChanged)
        connect(toggle, &LumoraSwitch::changed, this, [onChanged](bool requested) { onChanged(requested); });
    else
        toggle->setEnabled(false);
}

LumoraSwitch *MusicToggleSettingRow::toggle() const { return static_cast<LumoraSwitch *>(control()); }

#include "moc_music_setting_row.cpp"
