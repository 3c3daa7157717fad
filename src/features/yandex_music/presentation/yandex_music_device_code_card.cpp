/*
 * Shows the code the user has to type, how long it is valid, and buttons to copy it, open the page
 * or cancel. The minutes are worked out once, in the constructor, and do not count down. The
 * buttons run the callbacks handed in, so the sign-in itself is left to the creator, and
 * paintEvent() draws the tinted frame behind them.
 */
#include "features/yandex_music/presentation/yandex_music_device_code_card.h"

#include "features/music_screen/presentation/music_view_context.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

int YandexMusicDeviceCodeCard::validityMinutes(qint64 expiresInSeconds)
{
    // Rounds up to whole minutes: 600 seconds give 10, 61 give 2.
    const qint64 minutes = expiresInSeconds <= 0 ? 0 : (expiresInSeconds + 59) / 60;
    // At least 1 is shown, even for a lifetime of zero or less. Clamping comes before the
    // narrowing to int: 100000 seconds are 1667 minutes and give 999.
    return int(std::clamp<qint64>(minutes, 1, 999));
}

YandexMusicDeviceCodeCard::YandexMusicDeviceCodeCard(const MusicViewContext &context, const YandexMusicDeviceCode &code,
                                                     std::function<void()> onCopy, std::function<void()> onOpen,
                                                     std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("yandexDeviceCodeCard"));
    LumoraThemeScope &theme = context.theme;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(16);
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(new LumoraText(theme, context.tr(QStringLiteral("ui.enterThisCodeOnYandex_4641c0")),
                                     [](const LumoraTextTheme &t) { return t.titleSmall; }, LumoraTextColor::primary));
    auto *userCode = new LumoraText(
        theme, code.userCode,
        [](const LumoraTextTheme &t) {
            // A copy of the theme's style, so the heavier weight and wider spacing apply to this
            // code alone.
            LumoraTextStyle style = t.headlineSmall;
            style.weight = 700;
            style.letterSpacing = 3;
            return style;
        },
        LumoraTextColor::primary);
    userCode->setObjectName(QStringLiteral("yandexUserCode"));
    column->addWidget(userCode);
    column->addWidget(new LumoraText(
        theme,
        context.tr(QStringLiteral("ui.yandexDeviceCodeValidity"),
                   {{QStringLiteral("minutes"), QString::number(validityMinutes(code.expiresIn))}}),
        [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted));
    // The same stretch factor as for the buttons below, so the two halves share the spare width
    // evenly.
    row->addLayout(column, 1);
    auto *buttons = new QWidget;
    auto *wrap = new LumoraWrapLayout(Qt::AlignRight | Qt::AlignVCenter, 8, 8, buttons);
    const auto add = [&](const char *key, LumoraButtonVariant variant, LumoraButtonSize size, const char *icon,
                         const char *name, std::function<void()> action) {
        auto *button = new LumoraButton(theme, context.tr(QString::fromLatin1(key)), variant, size);
        button->setObjectName(QString::fromLatin1(name));
        button->setLeadingIcon(QString::fromLatin1(icon));
        // Holds its own copy of the callback, which must outlive the constructor; an empty one
        // makes the click do nothing.
        connect(button, &LumoraButton::clicked, this, [action] {
            if (action)
                action();
        });
        wrap->addWidget(button);
    };
    // Each callback goes to exactly one button, so it can be moved instead of copied.
    add("ui.copyCode_6c1069", LumoraButtonVariant::secondary, LumoraButtonSize::small, "assets/svg/copy.svg",
        "yandexCopyCode", std::move(onCopy));
    add("ui.openYandex_655308", LumoraButtonVariant::primary, LumoraButtonSize::medium, "assets/svg/external-link.svg",
        "yandexOpen", std::move(onOpen));
    add("ui.cancel_77dfd2", LumoraButtonVariant::ghost, LumoraButtonSize::small, "assets/svg/close.svg",
        "yandexCancel", std::move(onCancel));
    row->addWidget(buttons, 1);
}

void YandexMusicDeviceCodeCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The pen is 1 wide and centred on the path. Inset by half a pixel, a card 100 wide has its
    // path from 0.5 to 99.5, so the stroke covers 0 to 100 and its outer half is not cut off.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    QColor fill = accent;
    fill.setAlphaF(0.10);
    QColor border = accent;
    border.setAlphaF(0.45);
    // Filled before the outline is drawn, because the inner half of the stroke lies over the fill.
    painter.fillPath(path, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
}

#include "moc_yandex_music_device_code_card.cpp"
