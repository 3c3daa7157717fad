/*
 * Builds the account card from what the account port reports: a round avatar beside the name and
 * e-mail, and a sign-out button. The port's changed signal runs rebuild(), and build() then reads
 * the user again, makes new widgets and keeps the cleaned texts for the getters. Each build starts
 * side by side; arrange() turns the row into a stack on a narrow card, on a queued call after the
 * build and on each resize. Signing out is a coroutine with guarded pointers, as the card or the
 * port may go while the dialog is open.
 */
#include "features/settings/presentation/cards/profile_settings_card.h"

#include "core/common/well_formed_unicode.h"
#include "features/settings/application/settings_account_port.h"
#include "features/settings/presentation/settings_view_context.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_confirmation_dialog.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/images/lumora_network_image.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_text_theme.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QBoxLayout>
#include <QPainter>
#include <QResizeEvent>

using namespace std::chrono_literals;

namespace {

// The 56 px circle: the initial in the accent colour, covered by the
// picture once it has loaded.
class ProfileAvatar final : public QWidget {
public:
    ProfileAvatar(const SettingsViewContext &context, const QString &initial, const QString &url)
        : _theme(context.theme), _initial(initial)
    {
        setFixedSize(56, 56);
        // Without an image source in the context the circle and the initial are all that is drawn.
        if (context.images) {
            auto *image = new LumoraNetworkImage(*context.images, this);
            image->setGeometry(rect());
            image->setFit(LumoraImageFit::cover);
            image->setAlignment(Qt::AlignCenter);
            image->setRetryPolicy(15s, 2);
            // A cover fit fills the whole 56 by 56 square, so the mask is what cuts the picture to
            // the circle.
            image->setMask(QRegion(rect(), QRegion::Ellipse));
            image->setUrl(url);
            // Transparent until a picture is there, so the initial shows.
            image->setPlaceholder([](QPainter &, const QRectF &) {});
        }
        // paintEvent() reads the theme anew each time, so a repaint is enough after a change.
        connect(&_theme, &LumoraThemeScope::changed, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const LumoraTheme &theme = _theme.theme();
        QColor fill = theme.accent();
        // The accent at 14 percent makes a pale disc on which the initial, in the full accent,
        // stays readable.
        fill.setAlphaF(0.14f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
        QFont font = theme.font(theme.textTheme().titleLarge.withWeight(700));
        painter.setFont(font);
        painter.setPen(theme.accent());
        painter.drawText(rect(), Qt::AlignCenter, _initial);
    }

private:
    LumoraThemeScope &_theme;
    QString _initial;
};

} // namespace

// Goes by code points, not by QChar, so a name that starts with an emoji yields the whole emoji
// and not half of a surrogate pair. " anna" is trimmed to "anna" and gives "A".
QString profileInitialFor(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    const QList<uint> codePoints = trimmed.toUcs4();
    const char32_t first = codePoints.isEmpty() ? U'?' : static_cast<char32_t>(codePoints.first());
    return QString::fromUcs4(&first, 1).toUpper();
}

ProfileSettingsCard::ProfileSettingsCard(const SettingsViewContext &context, SettingsAccountPort &account,
                                         QWidget *parent)
    : SettingsCardHost(parent), _context(context), _account(&account)
{
    connect(&account, &SettingsAccountPort::changed, this, &ProfileSettingsCard::rebuild);
    // Called here and not in the base constructor, because build() is virtual and reads _context
    // and _account, which are set only by now.
    rebuild();
}

QWidget *ProfileSettingsCard::build()
{
    const SettingsViewContext &context = _context;
    const std::optional<SettingsAccountPort::User> user = _account ? _account->user() : std::nullopt;
    // Cleared before the early return below, so that without a user the getter and arrange() find
    // null and not the widgets of an earlier build.
    _signOut = nullptr;
    _identity = nullptr;
    if (!user) {
        _name.clear();
        _email.clear();
        _initial.clear();
        auto *text = new LumoraText(
            context.theme, context.text(QStringLiteral("ui.yourLumoraAccountIsNotAvailableRight_3af325")),
            [](const LumoraTextTheme &styles) { return styles.bodySmall; }, LumoraTextColor::muted);
        text->setWrap(true);
        return text;
    }
    // The initial is cut from the cleaned name, so both show the same text.
    _name = ensureWellFormedUnicode(user->bestName);
    _email = ensureWellFormedUnicode(user->email.trimmed());
    _initial = profileInitialFor(_name);

    auto *content = new QWidget;
    _identity = new QWidget;
    auto *identity = new QHBoxLayout(_identity);
    identity->setContentsMargins(0, 0, 0, 0);
    identity->setSpacing(16);
    identity->addWidget(new ProfileAvatar(context, _initial, user->avatarUrl));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addStretch();
    texts->addWidget(new LumoraText(
        context.theme, _name, [](const LumoraTextTheme &styles) { return styles.titleLarge.withWeight(700); },
        LumoraTextColor::primary));
    // The stretches above and below keep the texts centred beside the avatar, with or without this
    // second line.
    if (!_email.isEmpty())
        texts->addWidget(new LumoraText(
            context.theme, _email, [](const LumoraTextTheme &styles) { return styles.bodySmall; },
            LumoraTextColor::muted));
    texts->addStretch();
    identity->addLayout(texts, 1);

    _signOut = new LumoraButton(context.theme, context.text(QStringLiteral("ui.signOut_dc1649")),
                                LumoraButtonVariant::secondary, LumoraButtonSize::medium);
    _signOut->setLeadingIcon(QStringLiteral("assets/svg/sign-out.svg"));
    // The local task object ends with the lambda, but a QCoro coroutine starts at once and runs on
    // without it.
    connect(_signOut, &LumoraButton::clicked, this, [this] {
        QCoro::Task<void> detached = signOut(this, _context, _account);
    });
    auto *layout = new QBoxLayout(QBoxLayout::LeftToRight, content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_identity, 1);
    layout->addWidget(_signOut, 0, Qt::AlignVCenter);
    // Queued, because content() can give the new widget only after build() has returned it. With
    // this as the context object, the call is dropped if the card is destroyed first.
    QMetaObject::invokeMethod(this, [this] { arrange(); }, Qt::QueuedConnection);
    // Must match the direction the layout was just made with, as arrange() does nothing when the
    // wanted state equals _stacked. On a card 500 px wide the queued call finds true against false
    // and stacks the row.
    _stacked = false;
    layout->setSpacing(24);
    return content;
}

void ProfileSettingsCard::arrange()
{
    if (!_identity || !content())
        return;
    auto *layout = qobject_cast<QBoxLayout *>(content()->layout());
    if (!layout)
        return;
    const bool stacked = width() < stackingWidthPx;
    // Only crossing the limit touches the layout, not each resize step: 559 px is stacked, 560 px
    // is not.
    if (stacked == _stacked)
        return;
    _stacked = stacked;
    layout->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    layout->setSpacing(stacked ? 16 : 24);
    layout->setAlignment(_signOut, stacked ? Qt::AlignLeft : Qt::AlignVCenter);
}

void ProfileSettingsCard::resizeEvent(QResizeEvent *event)
{
    SettingsCardHost::resizeEvent(event);
    arrange();
}

// Static, so that nothing after the wait goes through a card that may be gone. The context is read
// only to open the dialog.
QCoro::Task<void> ProfileSettingsCard::signOut(QPointer<ProfileSettingsCard> self, const SettingsViewContext &context,
                                               QPointer<SettingsAccountPort> account)
{
    LumoraConfirmationDialog::Options options;
    options.confirmVariant = LumoraButtonVariant::danger;
    options.barrierDismissible = true;
    const bool confirmed = co_await LumoraConfirmationDialog::show(
        self, context.theme, context.text(QStringLiteral("ui.signOut_dc1649")), QStringLiteral("assets/svg/sign-out.svg"),
        context.text(QStringLiteral("ui.yourLocalSettingsAndStreamHistoryWill_5d6df7")),
        context.text(QStringLiteral("ui.signOutOfLumora_6bc488")), options);
    // A refusal, or a card or port deleted while the dialog was open, ends here without logging
    // out.
    if (!confirmed || !self || !account)
        co_return;
    co_await account->logout();
}

#include "moc_profile_settings_card.cpp"
