/*
 * Builds the welcome, sign-in and browser-wait pages of the onboarding, each as one centred column
 * of widgets. The shared base page discards that column and has the subclass's build() fill a new
 * one whenever something it shows changes, such as the session status, the consent or the compact
 * layout. What must outlast a rebuild, such as the consent, the hint flag or a running fade, is
 * therefore kept in the page and not in its widgets. The widget pointers a page keeps are set
 * again during build() and refer to the newest column. Clicks go to the auth controller or the
 * page's callback, and the controller's change signal leads back to a rebuild.
 */
#include "app/presentation/onboarding/onboarding_pages.h"

#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/localization/core_message_text.h"
#include "ui/design_system/controls/lumora_checkbox.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_block.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "core/auth/application/auth_controller.h"
#include "core/auth/domain/system_browser.h"
#include "app/presentation/onboarding/onboarding_action_button.h"
#include "app/presentation/onboarding/onboarding_art.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace {

// A wrapped text of the onboarding pages in one style and colour, aligned
// as asked (the pages centre theirs), restyled when the theme changes.
class OnboardingText final : public QLabel {
public:
    OnboardingText(LumoraThemeScope &theme, const QString &text, LumoraTextStyle style, LumoraText::Color color,
                   Qt::Alignment alignment)
        : _theme(theme), _style(style), _color(std::move(color))
    {
        setTextFormat(Qt::PlainText);
        // Japanese wraps between phrases; read out as written.
        setText(lumoraJapanesePhrases(text));
        // The displayed text has been through the phrase helper, so the accessible name is set
        // from the original string and not from text().
        setAccessibleName(text);
        setWordWrap(true);
        setAlignment(alignment);
        restyle();
        connect(&theme, &LumoraThemeScope::changed, this, [this] { restyle(); });
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        balance();
    }

private:
    void restyle()
    {
        setFont(_theme.font(_style));
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, _color(_theme.theme()));
        setPalette(palette);
        balance();
    }

    // The lines `text` wraps into at `width`, as the label wraps it.
    int linesAt(qreal width) const
    {
        // Lays the text out in a scratch layout with the label's font and counts lines until
        // createLine() finds no text left. Nothing in the label changes, so balance() can call
        // this repeatedly while it searches.
        QTextLayout layout(text(), font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        int lines = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
        return lines;
    }

    // A centred text wraps into lines of even length: it is laid out in the
    // narrowest width that keeps its number of lines, so no last line holds
    // a lone word (or, in Japanese, a lone character).
    void balance()
    {
        // Only centred plain text is balanced. Without a width or any text there is nothing to
        // measure, and the resize or restyle that follows calls this again.
        if (!(alignment() & Qt::AlignHCenter) || textFormat() != Qt::PlainText || width() <= 0 || text().isEmpty())
            return;
        const int full = width();
        const int lines = linesAt(full);
        int narrowest = full;
        if (lines > 1) {
            // Binary search between 1 px and the full width. `high` is always a width that keeps
            // the line count, so the loop ends on the narrowest one. It relies on a narrower width
            // never needing fewer lines.
            int low = 1;
            int high = full;
            while (low < high) {
                const int middle = (low + high) / 2;
                if (linesAt(middle) <= lines)
                    high = middle;
                else
                    low = middle + 1;
            }
            // A little slack against rounding between this layout and the label's.
            narrowest = std::min(full, high + 2);
        }
        // The space saved is split between both sides. If two lines at 500 px still fit in two at
        // 290 px, the text gets 292 px and each side (500 - 292) / 2 = 104 px. width() includes
        // these margins, so the next call starts from the full width again and not from the
        // narrowed one.
        const int side = (full - narrowest) / 2;
        if (contentsMargins() != QMargins(side, 0, side, 0))
            setContentsMargins(side, 0, side, 0);
    }

    LumoraThemeScope &_theme;
    LumoraTextStyle _style;
    LumoraText::Color _color;
};

QLabel *styledText(const ShellContext &context, const QString &text, LumoraTextStyle style, LumoraText::Color color,
                   Qt::Alignment alignment = Qt::AlignHCenter | Qt::AlignTop)
{
    return new OnboardingText(context.theme, text, style, std::move(color), alignment);
}

// The base style is taken by value, so the theme's own text style stays as it is and only the copy
// gets the new size, weight, line height and spacing.
LumoraTextStyle sized(LumoraTextStyle base, qreal size, int weight, qreal height, qreal letterSpacing = 0)
{
    base.fontSize = size;
    base.weight = weight;
    base.height = height;
    base.letterSpacing = letterSpacing;
    return base;
}

// With a stretch of 0 the widget keeps to its preferred width and the space on both sides takes
// the rest. With a larger one it grows first, up to its maximum width, and only what is left goes
// to the sides. The welcome text uses this to fill narrow windows and stop at 555 px in wide ones.
QWidget *centred(QWidget *widget, int stretch = 0)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(widget, stretch);
    layout->addStretch();
    return row;
}

// The title and subtitle of a session status, centred.
QWidget *authHeading(const ShellContext &context, AuthStatus status, bool compact, QLabel **titleOut = nullptr)
{
    const OnboardingHeadingTexts texts = onboardingHeadingFor(status);
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const auto &type = context.theme.textTheme();
    auto *title = styledText(context, context.text(texts.title),
                             sized(type.headlineMedium, compact ? 28 : 38, 700, 1.15, -0.7), LumoraTextColor::primary);
    auto *subtitle = styledText(context, context.text(texts.subtitle),
                                sized(type.bodyMedium, compact ? 12 : 14, 400, 1.5), LumoraTextColor::muted);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    // The label belongs to the returned box and goes with it, so a caller that keeps the pointer
    // must replace it on each rebuild.
    if (titleOut)
        *titleOut = title;
    return box;
}

// A rounded card painted in one fill and one outline colour.
class TintedCard final : public QWidget {
public:
    TintedCard(LumoraThemeScope &theme, std::function<QColor()> fill, std::function<QColor()> outline, qreal radius)
        : _fill(std::move(fill)), _outline(std::move(outline)), _radius(radius)
    {
        // A repaint is enough for a new theme, because the fill and outline are functions that
        // paintEvent() calls each time, not stored colours.
        connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A 1 px pen is centred on its path. Half a pixel of inset puts the whole stroke inside
        // the widget, where it would otherwise be cut in half at the edges.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _radius, _radius);
        painter.fillPath(path, _fill());
        painter.strokePath(path, QPen(_outline(), 1));
    }

private:
    std::function<QColor()> _fill;
    std::function<QColor()> _outline;
    qreal _radius;
};

// The card that asks for the consent box: the warning colour, faint.
constexpr qreal consentHintFillAlpha = 0.08;

// The hint on that card: the warning colour where it reads as body text,
// else taken towards the text colour until it does (the light theme's
// amber is too pale for small text on a pale card).
QColor consentHintTextColor(const LumoraTheme &theme)
{
    const LumoraPalette &palette = theme.palette();
    // The contrast has to hold against the tinted card, so the faint warning fill is first blended
    // over the page background to get the opaque colour behind the text.
    const QColor card = alphaBlend(withAlpha(palette.warning, consentHintFillAlpha), palette.background);
    return readableColorOn(palette.warning, card, palette.textPrimary, SignInScreen::hintMinimumContrast);
}

// A click on the consent sentence's words ticks or unticks the box, as the
// words beside a check box do; a click on one of its links only opens it.
// The label opens a link while it handles the release, so the choice waits
// until it has.
class SentenceTogglesBox final : public QObject {
public:
    // The filter is a child of the label it watches, so it is deleted with the label and the
    // caller need not keep a pointer to it.
    SentenceTogglesBox(QLabel *sentence, std::function<void()> toggle)
        : QObject(sentence), _sentence(sentence), _toggle(std::move(toggle))
    {
        sentence->installEventFilter(this);
        connect(sentence, &QLabel::linkActivated, this, [this] { _linkOpened = true; });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            // Each press starts clean: a link opened by an earlier click must not suppress the
            // toggle of this one. The flag is set again only if this click activates a link.
            _pressed = true;
            _linkOpened = false;
        } else if (std::exchange(_pressed, false) && _sentence->rect().contains(mouse->position().toPoint())) {
            // By now the release has matched a press and lies inside the label. The zero timer
            // runs after the label has handled the release and perhaps emitted linkActivated. With
            // `this` as its context, the call is dropped if the sentence is deleted before then.
            QTimer::singleShot(0, this, [this] {
                if (!_linkOpened)
                    _toggle();
            });
        }
        // The event is never consumed, because the label needs both press and release to activate
        // its links.
        return false;
    }

private:
    QLabel *_sentence;
    std::function<void()> _toggle;
    bool _pressed = false;
    bool _linkOpened = false;
};

} // namespace

OnboardingHeadingTexts onboardingHeadingFor(AuthStatus status)
{
    switch (status) {
    case AuthStatus::waitingForBrowser:
        return {"ui.finishInYourBrowser_d7bdea", "ui.completeGoogleSignInInTheBrowser_bf11a5"};
    case AuthStatus::exchanging:
        return {"ui.signingYouIn_10d063", "ui.theBrowserReturnedAOneTimeCode_15354a"};
    default:
        // Signed out, restoring and error all share the welcome heading.
        return {"ui.welcomeToLumora_c890d2", "ui.chooseHowYouWantToSignIn_fa6d6e"};
    }
}

OnboardingPage::OnboardingPage(const ShellContext &context, QWidget *parent) : QWidget(parent), _context(context)
{
    // Only the empty outer layout is made here. The first column comes from a rebuild() in the
    // subclass constructors or from setCompact(), since a virtual build() called from this
    // constructor would not reach the subclass.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
}

void OnboardingPage::setCompact(bool compact)
{
    // The same mode needs no work once a column exists. Without a column the call goes on, so that
    // the page gets its first one.
    if (compact == _compact && _column)
        return;
    _compact = compact;
    rebuild();
}

void OnboardingPage::rebuild()
{
    auto *outer = static_cast<QVBoxLayout *>(layout());
    // Taking an item out of a layout deletes neither the item nor its widget. The nested row is
    // emptied first, then the row itself is deleted. The column widget survives this and is dealt
    // with below.
    while (QLayoutItem *item = outer->takeAt(0)) {
        if (QLayout *nested = item->layout()) {
            while (QLayoutItem *inner = nested->takeAt(0))
                delete inner;
        }
        delete item;
    }
    if (_column) {
        // A rebuild often starts in a signal from a widget inside this column, such as a click on
        // the consent box, so deleting the column at once would destroy the sender while it is
        // still running. It is hidden now, so that it does not show beside its replacement, and
        // deleted from the event loop.
        _column->hide();
        _column->deleteLater();
    }
    auto *column = new QWidget(this);
    column->setMaximumWidth(maxColumnWidth());
    auto *inner = new QVBoxLayout(column);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    build(*inner);
    _column = column;
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    // At 100 to 1 against each side, the column takes nearly the whole width until it reaches its
    // maximum. Beyond that the two side stretches grow equally and keep it centred.
    row->addWidget(column, 100);
    row->addStretch(1);
    outer->addStretch();
    outer->addLayout(row);
    outer->addStretch();
    // A child created after its parent became visible starts out hidden, which is the case for
    // each rebuild of a page already on screen.
    column->show();
}

// ---- Welcome ----

WelcomeScreen::WelcomeScreen(const ShellContext &context, std::function<void()> onContinue, QWidget *parent)
    : OnboardingPage(context, parent), _onContinue(std::move(onContinue)), _entrance(new QVariantAnimation(this))
{
    _entrance->setStartValue(0.0);
    _entrance->setEndValue(1.0);
    _entrance->setDuration(1050);
    connect(_entrance, &QVariantAnimation::valueChanged, this, [this] { applyEntrance(); });
    rebuild();
    if (context.theme.animationsEnabled())
        _entrance->start();
    else
        _entrance->setCurrentTime(_entrance->duration());
    applyEntrance();
}

qreal WelcomeScreen::entranceProgress() const
{
    // A finished or skipped entrance counts as exactly 1, so that applyEntrance() reaches the end
    // state and removes the effects.
    if (_entrance->state() != QAbstractAnimation::Running && _entrance->currentTime() >= _entrance->duration())
        return 1;
    return _entrance->currentValue().toReal();
}

void WelcomeScreen::build(QVBoxLayout &layout)
{
    // The list holds plain pointers into the old column, which is about to be deleted. It is
    // emptied before new items are added, so a later animation step cannot touch the old ones.
    _staged.clear();
    const bool compact = isCompact();
    const auto &type = _context.theme.textTheme();
    // Adds an item and records its window within the entrance as fractions of the 1050 ms. The
    // product name, from 0.11 to 0.66, starts at about 116 ms and is fully in at 693 ms. The
    // overlapping windows make the items follow each other down the page.
    const auto stage = [this, &layout](QWidget *item, qreal from, qreal to, int gapAfter) {
        layout.addWidget(item);
        layout.addSpacing(gapAfter);
        _staged.append({item, from, to});
    };
    stage(centred(new OnboardingBrandAura(_context.theme, compact ? 72 : 108)), 0, 0.57, compact ? 4 : 12);
    auto *name = styledText(_context, QStringLiteral("Lumora"), sized(type.displayLarge, compact ? 43 : 62, 700, 1.09, -1.8),
                            LumoraTextColor::primary);
    stage(name, 0.11, 0.66, compact ? 8 : 12);
    auto *headline = styledText(_context, _context.text("ui.oneFocusedWorkspaceForYourStream_56640b"),
                                sized(type.headlineSmall, compact ? 19 : 26, 600, 1.24), LumoraTextColor::primary);
    stage(headline, 0.23, 0.77, compact ? 12 : 16);
    auto *body = styledText(_context, _context.text("ui.chatEventsModerationVoiceAndWidgetsBrought_1432d3"),
                            sized(type.bodyMedium, compact ? 12 : 14, 400, 1.5), LumoraTextColor::muted);
    body->setMaximumWidth(555);
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    stage(centred(body, 100), 0.32, 0.83, compact ? 24 : 40);
    auto *button = new OnboardingActionButton(_context.theme, _context.text("ui.continue_2e0262"),
                                              OnboardingActionVariant::primary, QStringLiteral("assets/svg/arrow.svg"), 56);
    button->setFixedWidth(244 + 16); // the button and the room for its glow
    // Without a callback the button has nothing to continue to, so it is shown disabled.
    button->setEnabled(static_cast<bool>(_onContinue));
    connect(button, &OnboardingActionButton::clicked, this, [this] {
        if (_onContinue)
            _onContinue();
    });
    _continue = button;
    stage(centred(button), 0.48, 1, 0);
    // The items are new and would appear at full opacity. This puts them at the current progress,
    // so a switch to or from the compact layout carries on an entrance under way and does not
    // replay one that has ended.
    applyEntrance();
}

void WelcomeScreen::applyEntrance()
{
    const qreal progress = entranceProgress();
    const QEasingCurve curve(QEasingCurve::OutCubic);
    for (const auto &[item, from, to] : _staged) {
        // Overall progress is mapped to the item's own window and then eased. For the name at
        // progress 0.385 that is (0.385 - 0.11) / 0.55 = 0.5, eased to 1 - 0.5^3 = 0.875. The item
        // is then drawn at opacity 0.875 with a top margin of 18 * 0.125, rounded to 2 px.
        const qreal local = curve.valueForProgress(std::clamp((progress - from) / (to - from), 0.0, 1.0));
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(item->graphicsEffect());
        if (local >= 1) {
            // Fully in: drop the effect, which would otherwise repaint the
            // item off-screen on every frame of the halo.
            if (effect)
                item->setGraphicsEffect(nullptr);
        } else {
            if (!effect) {
                effect = new QGraphicsOpacityEffect(item);
                // The item takes ownership of the effect, so setting a null effect later also
                // deletes it.
                item->setGraphicsEffect(effect);
            }
            effect->setOpacity(local);
        }
        // The top margin shrinks from 18 px to 0, so the item rises into place while it fades in.
        item->setContentsMargins(0, qRound((1 - local) * 18), 0, 0);
    }
}

// ---- Sign-in ----

SignInScreen::SignInScreen(const ShellContext &context, AuthController &auth, QWidget *parent)
    : OnboardingPage(context, parent), _auth(auth)
{
    connect(&auth, &AuthController::changed, this, [this] { rebuild(); });
    rebuild();
}

void SignInScreen::setConsent(bool consent)
{
    if (consent == _consent)
        return;
    // The page owns the consent. The box and the sentence only request a value, and the rebuild
    // below creates a new box that shows it.
    _consent = consent;
    // Ticking the box answers the hint.
    if (_consent)
        _consentHint = false;
    rebuild();
}

void SignInScreen::pressGoogle()
{
    if (!_consent) {
        // The button stays pressable so that a press says why it cannot
        // sign in yet: the box is outlined and a line asks for it.
        _consentHint = true;
        // The rebuild must come before the pulse: it replaces the box and points _consentBox at
        // the new one. A pulse started earlier would light up the box being thrown away.
        rebuild();
        // The box takes no focus (the kit's controls are pointer-driven):
        // it pulses in the accent to be found.
        if (_consentBox)
            _consentBox->pulse();
        return;
    }
    _auth.startGoogleSignIn();
}

QString SignInScreen::errorText() const { return _error ? _error->text() : QString(); }

void SignInScreen::build(QVBoxLayout &layout)
{
    const bool compact = isCompact();
    const AuthStatus status = _auth.status();
    layout.addWidget(centred(new OnboardingBrandAura(_context.theme, compact ? 56 : 84)));
    layout.addSpacing(compact ? 8 : 12);
    // The heading is fixed to the signed-out text, so it stays the same while a session is
    // restored or an error is shown.
    layout.addWidget(authHeading(_context, AuthStatus::signedOut, compact));
    layout.addSpacing(compact ? 16 : 32);

    auto *google = new OnboardingActionButton(_context.theme, _context.text("ui.continueWithGoogle_ccc5b0"),
                                              OnboardingActionVariant::provider,
                                              QStringLiteral("assets/svg/chevron.svg"), 54);
    // The "G" is a monochrome mark: drawn in the button's text colour, it
    // stays visible on both themes.
    google->setLeadingIcon(QStringLiteral("assets/svg/google.svg"), false);
    google->setTrailingIconRotation(-90);
    // While one of these steps is under way, a second sign-in cannot be started from here. After
    // an error the button is enabled again, so the user can retry.
    const bool busy = status == AuthStatus::restoring || status == AuthStatus::waitingForBrowser ||
                      status == AuthStatus::exchanging;
    google->setEnabled(!busy);
    connect(google, &OnboardingActionButton::clicked, this, [this] { pressGoogle(); });
    layout.addWidget(google);
    _google = google;
    layout.addSpacing(8);

    auto *steam = new OnboardingActionButton(_context.theme, _context.text("ui.continueWithSteam_aee171"),
                                             OnboardingActionVariant::provider,
                                             QStringLiteral("assets/svg/chevron.svg"), 54);
    steam->setLeadingIcon(QStringLiteral("assets/svg/steam.svg"));
    steam->setTrailingElement(new LumoraChip(_context.theme, _context.text("ui.soon_32d3b2"), LumoraChipTone::accent));
    steam->setEnabled(false);
    layout.addWidget(steam);
    _steam = steam;
    layout.addSpacing(compact ? 12 : 24);

    // The consent row: the box and the sentence with its two links.
    auto *consentRow = new QWidget;
    auto *row = new QHBoxLayout(consentRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *box = new OnboardingConsentBox(_context.theme);
    box->setObjectName(QStringLiteral("consentBox"));
    // Set before the signal is connected, so giving the new box its value cannot lead back into
    // setConsent() and another rebuild.
    box->setValue(_consent);
    connect(box, &LumoraToggleControl::changed, this, [this](bool requested) { setConsent(requested); });
    // Read out as the sentence beside it, in the streamer's language.
    box->setAccessibleName(_context.translator.text(
        QStringLiteral("ui.iAgreeToTheTermsAndPrivacy_fc8767"),
        {{QStringLiteral("terms"), _context.text("ui.termsOfService_0c8a9a")},
         {QStringLiteral("privacy"), _context.text("ui.privacyPolicy_9db108")}}));
    _consentBox = box;
    row->addWidget(box, 0, Qt::AlignTop);
    const auto &palette = _context.theme.palette();
    const auto link = [&](const char *key, const QUrl &address) {
        const QString label = lumoraJapanesePhrases(_context.text(key)).toHtmlEscaped();
        // A page without a configured address is shown as muted text with no anchor, so there is
        // nothing to activate and a click on it ticks the box like the other words.
        if (address.toString().trimmed().isEmpty())
            return QStringLiteral("<span style=\"font-weight:600;color:%1\">%2</span>").arg(palette.textMuted.name(), label);
        return QStringLiteral("<a href=\"%1\" style=\"font-weight:600;color:%2;text-decoration:none\">%3</a>")
            .arg(address.toString(QUrl::FullyEncoded).toHtmlEscaped(), _context.theme.accent().name(), label);
    };
    auto *sentence = new QLabel;
    sentence->setTextFormat(Qt::RichText);
    sentence->setWordWrap(true);
    sentence->setFont(_context.theme.font(_context.theme.textTheme().bodySmall));
    // One translated sentence with the two links in its placeholders, so
    // every language orders the sentence its own way.
    QString consent = lumoraJapanesePhrases(_context.text("ui.iAgreeToTheTermsAndPrivacy_fc8767")).toHtmlEscaped();
    // A Japanese phrase may run across a link's edge ("利用規約と"): it stays whole there too.
    const auto joinerBetween = [](QChar before, QChar after) {
        // Runs the phrase helper on just the two neighbouring characters and cuts both off again,
        // which leaves whatever it put between them. If it adds nothing, the pair has size 2 and
        // mid(1, 0) is empty.
        const QString pair = lumoraJapanesePhrases(QString(before) + after);
        return pair.mid(1, pair.size() - 2);
    };
    const auto place = [&](const QString &placeholder, const char *key, const QUrl &address) {
        const qsizetype at = consent.indexOf(placeholder);
        const QString label = _context.text(key);
        // A translation without this placeholder, or an empty label, leaves the sentence as it is.
        if (at < 0 || label.isEmpty())
            return;
        const qsizetype end = at + placeholder.size();
        // The neighbours are read while the placeholder is still in place. At either end of the
        // sentence there is no neighbour and so nothing to join.
        const QString before = at > 0 ? joinerBetween(consent[at - 1], label.front()) : QString();
        const QString after = end < consent.size() ? joinerBetween(label.back(), consent[end]) : QString();
        consent.replace(at, placeholder.size(), before + link(key, address) + after);
    };
    place(QStringLiteral("{terms}"), "ui.termsOfService_0c8a9a", _context.links.termsOfService);
    place(QStringLiteral("{privacy}"), "ui.privacyPolicy_9db108", _context.links.privacyPolicy);
    sentence->setText(QStringLiteral("<span style=\"color:%1;line-height:160%\">%2</span>")
                          .arg(palette.textPrimary.name(), consent));
    // With external links off, the label emits linkActivated and opens nothing itself. Both the
    // address check below and the filter that tells links from plain words depend on that signal.
    sentence->setOpenExternalLinks(false);
    sentence->setObjectName(QStringLiteral("consentText"));
    connect(sentence, &QLabel::linkActivated, this, [this](const QString &address) {
        const QUrl url(address);
        // Only the two configured pages can be opened from here.
        if (url == _context.links.termsOfService || url == _context.links.privacyPolicy)
            _context.browser.open(url);
    });
    // The lambda reads the consent at the time of the click, so it flips the current value and
    // takes the same path through setConsent() as the box.
    new SentenceTogglesBox(sentence, [this] { setConsent(!_consent); });
    row->addWidget(sentence, 1, Qt::AlignVCenter);
    _consentHintText = nullptr;
    if (_consentHint && !_consent) {
        // Outlined in the warning colour, with the reason under the sentence.
        LumoraThemeScope &theme = _context.theme;
        auto *frame = new TintedCard(
            theme, [&theme] { return withAlpha(theme.palette().warning, consentHintFillAlpha); },
            [&theme] { return withAlpha(theme.palette().warning, 0.6); }, 12);
        frame->setObjectName(QStringLiteral("consentHint"));
        auto *column = new QVBoxLayout(frame);
        column->setContentsMargins(4, 4, 12, 10);
        column->setSpacing(2);
        column->addWidget(consentRow);
        auto *hint = new LumoraText(
            theme, _context.text("ui.tickTheBoxToAcceptTheTerms"), [](const LumoraTextTheme &t) { return t.bodySmall; },
            consentHintTextColor);
        hint->setObjectName(QStringLiteral("consentHintText"));
        hint->setWrap(true);
        // Together with the Ignored policy this lets the hint take the width the card has and wrap
        // within it. Its preferred width would otherwise count towards the width of the column.
        hint->setMinimumWidth(1);
        hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *hintRow = new QHBoxLayout;
        // The hint lines up with the sentence above it: 40 for the consent box plus the row's
        // spacing of 8.
        hintRow->setContentsMargins(48, 0, 0, 0);
        hintRow->addWidget(hint, 1);
        column->addLayout(hintRow);
        _consentHintText = hint;
        layout.addWidget(frame);
    } else {
        layout.addWidget(consentRow);
    }

    // Cleared on each build, so that errorText() is empty again once the error is gone and never
    // reads a label of the old column.
    _error = nullptr;
    if (status == AuthStatus::error && _auth.errorMessage() && !_auth.errorMessage()->trimmed().isEmpty()) {
        layout.addSpacing(12);
        LumoraThemeScope &theme = _context.theme;
        auto *card = new TintedCard(
            theme, [&theme] { return withAlpha(theme.palette().danger, 0.08); },
            [&theme] { return withAlpha(theme.palette().danger, 0.24); }, 12);
        card->setObjectName(QStringLiteral("errorCard"));
        auto *cardRow = new QHBoxLayout(card);
        cardRow->setContentsMargins(12, 12, 12, 12);
        cardRow->setSpacing(8);
        // The text comes from outside (a callback); it is shown as plain text,
        // wrapped onto as many lines as it needs.
        auto *message = new LumoraText(_context.theme, coreMessageText(_context.translator, *_auth.errorMessage()),
                                       [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::danger);
        message->setWrap(true);
        message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        message->setMinimumWidth(1);
        message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The icon's middle sits on the middle of the first line.
        auto *icon = new LumoraSvgIcon(QStringLiteral("assets/svg/error.svg"), 20, palette.danger);
        icon->setObjectName(QStringLiteral("errorIcon"));
        // At a width of about a million pixels nothing wraps, so a message without line breaks
        // reports the height of a single line.
        const int firstLine = message->heightForWidth(1 << 20);
        auto *iconSlot = new QVBoxLayout;
        // Half the difference between line and icon moves the icon down: a line of 26 px gives 3.
        // For a line lower than the icon's 20 px the result would be negative and is held at 0.
        iconSlot->setContentsMargins(0, std::max(0, (firstLine - 20) / 2), 0, 0);
        iconSlot->addWidget(icon);
        iconSlot->addStretch(1);
        cardRow->addLayout(iconSlot);
        cardRow->addWidget(message, 1);
        _error = message;
        // As wide as the drawn buttons above it, not their glow room.
        const QMargins glow = OnboardingActionButton::glowMargins();
        auto *cardSlot = new QHBoxLayout;
        cardSlot->setContentsMargins(glow.left(), 0, glow.right(), 0);
        cardSlot->addWidget(card);
        layout.addLayout(cardSlot);
    }
}

// ---- Browser ----

BrowserAuthScreen::BrowserAuthScreen(const ShellContext &context, AuthController &auth, QWidget *parent)
    : OnboardingPage(context, parent), _auth(auth)
{
    // The tween is created before the first rebuild(), because build() reads its value. It starts
    // at 1, the end of a fade, so the first page appears without one.
    _swapFade = new LumoraTween(*this, context.theme, std::chrono::milliseconds(340), QEasingCurve::OutCubic, 1);
    _swapFade->setOnStep([this] {
        if (_swapFade->value() >= 1.0) {
            dropSwapEffects();
            return;
        }
        // The effects belong to the widgets they fade. If a rebuild deletes those, the guarded
        // pointers turn null and are skipped.
        for (const QPointer<QGraphicsOpacityEffect> &effect : std::as_const(_swapEffects))
            if (effect)
                effect->setOpacity(_swapFade->value());
    });
    connect(&auth, &AuthController::changed, this, [this] { rebuild(); });
    rebuild();
}

qreal BrowserAuthScreen::swapOpacity() const { return _swapFade->value(); }

bool BrowserAuthScreen::fadeEffectsAttached() const
{
    return std::any_of(_swapEffects.cbegin(), _swapEffects.cend(),
                       [](const QPointer<QGraphicsOpacityEffect> &effect) { return !effect.isNull(); });
}

// An opacity effect draws its widget through an offscreen copy, which lands
// out of place when the page is rendered at another pixel ratio or offset
// (and costs a copy on every paint): the effects live only while the fade runs.
void BrowserAuthScreen::dropSwapEffects()
{
    // The list is emptied before the effects are removed, so from here on no step of the fade
    // finds them. Each effect was created with its widget as parent, which is how the owner is
    // found, and setting a null effect deletes the old one.
    const QList<QPointer<QGraphicsOpacityEffect>> effects = std::exchange(_swapEffects, {});
    for (const QPointer<QGraphicsOpacityEffect> &effect : effects) {
        auto *owner = effect ? qobject_cast<QWidget *>(effect->parent()) : nullptr;
        if (owner)
            owner->setGraphicsEffect(nullptr);
    }
}

QString BrowserAuthScreen::headingTitle() const { return _title ? _title->text() : QString(); }

void BrowserAuthScreen::resizeEvent(QResizeEvent *event)
{
    OnboardingPage::resizeEvent(event);
    // The buttons share the column, so its maximum width counts as well as the page's. At 415 px
    // or more they stand side by side, below that one above the other.
    const bool inRow = std::min(width(), maxColumnWidth()) >= 415;
    // Only crossing the threshold rebuilds the page. Other size changes are left to the layouts.
    if (inRow != _buttonsInRow) {
        _buttonsInRow = inRow;
        rebuild();
    }
}

void BrowserAuthScreen::build(QVBoxLayout &layout)
{
    const bool compact = isCompact();
    // Any status other than exchanging is shown as waiting for the browser, so the page has just
    // two looks.
    const bool waiting = _auth.status() != AuthStatus::exchanging;
    layout.addWidget(centred(new OnboardingBrandAura(_context.theme, compact ? 56 : 84)));
    layout.addSpacing(compact ? 8 : 12);
    QLabel *title = nullptr;
    QWidget *heading =
        authHeading(_context, waiting ? AuthStatus::waitingForBrowser : AuthStatus::exchanging, compact, &title);
    layout.addWidget(heading);
    _title = title;
    layout.addSpacing(compact ? 16 : 32);

    auto *card = new QWidget;
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 12, 0, 12);
    cardColumn->setSpacing(0);
    // The old page's widgets (and their effects) go with the rebuild.
    _swapEffects.clear();
    // A fade starts only when the page switches between its two looks. The first build has no
    // earlier look to compare with, and a rebuild for another reason leaves the tween alone.
    if (_shownWaiting && *_shownWaiting != waiting) {
        _swapFade->jump(0);
        _swapFade->setTarget(1.0);
    }
    _shownWaiting = waiting;
    // A rebuild in the middle of a fade gives the new widgets effects at the current value, so the
    // fade continues where it was. The logo and the buttons are not faded.
    if (_swapFade->value() < 1.0) {
        for (QWidget *swapped : {heading, card}) {
            auto *effect = new QGraphicsOpacityEffect(swapped);
            effect->setOpacity(_swapFade->value());
            swapped->setGraphicsEffect(effect);
            _swapEffects << effect;
        }
    }
    if (!waiting) {
        cardColumn->addWidget(centred(new LumoraSpinner(_context.theme, 32)));
        cardColumn->addSpacing(12);
    } else {
        cardColumn->addWidget(
            centred(new LumoraSvgIcon(QStringLiteral("assets/svg/external-link.svg"), 32, _context.theme.accent())));
        cardColumn->addSpacing(8);
    }
    const auto &type = _context.theme.textTheme();
    cardColumn->addWidget(styledText(_context,
                                     _context.text(waiting ? "ui.waitingForBrowser_1a44e4" : "ui.completingAuthentication_a7d8e9"),
                                     type.titleMedium, LumoraTextColor::primary));
    cardColumn->addSpacing(8);
    cardColumn->addWidget(styledText(_context,
                                     _context.text(waiting ? "ui.youCanSafelyReturnHereAfterGoogle_1a32df"
                                                           : "ui.thisShouldOnlyTakeAMoment_28d1f8"),
                                     type.bodySmall, LumoraTextColor::muted));
    layout.addWidget(card);

    // The old buttons go with the old column. Clearing the pointers before the early return leaves
    // them null while the code is exchanged, when the page offers no buttons.
    _cancel = nullptr;
    _openAgain = nullptr;
    if (!waiting)
        return;
    layout.addSpacing(compact ? 12 : 16);
    auto *cancel = new OnboardingActionButton(_context.theme, _context.text("ui.cancel_77dfd2"),
                                              OnboardingActionVariant::secondary, QStringLiteral("assets/svg/close.svg"), 56);
    auto *again = new OnboardingActionButton(_context.theme, _context.text("ui.openBrowserAgain_0425ed"),
                                             OnboardingActionVariant::primary,
                                             QStringLiteral("assets/svg/external-link.svg"), 56);
    connect(cancel, &OnboardingActionButton::clicked, this, [this] { _auth.cancelBrowserWait(); });
    connect(again, &OnboardingActionButton::clicked, this, [this] { _auth.retryGoogleSignIn(); });
    auto *buttons = new QWidget;
    // The casts give both branches the common type that the conditional expression needs.
    QBoxLayout *buttonLayout = _buttonsInRow ? static_cast<QBoxLayout *>(new QHBoxLayout(buttons))
                                             : static_cast<QBoxLayout *>(new QVBoxLayout(buttons));
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(0); // the buttons keep room for their glow around them
    if (_buttonsInRow) {
        buttonLayout->addWidget(cancel, 1);
        buttonLayout->addWidget(again, 1);
    } else {
        // Stacked, the main action comes first. Side by side, cancel is on the left and the main
        // action on the right.
        buttonLayout->addWidget(again);
        buttonLayout->addWidget(cancel);
    }
    layout.addWidget(buttons);
    _cancel = cancel;
    _openAgain = again;
}
