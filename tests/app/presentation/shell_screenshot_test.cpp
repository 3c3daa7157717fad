#include "core/common/lumora_exception.h"
#include "support/fake_desktop_core.h"
#include "app/presentation/home/home_screen.h"
#include "app/presentation/root_gate.h"
#include "ui/design_system/controls/lumora_text.h"
#include "app/presentation/onboarding/onboarding_action_button.h"
#include "app/presentation/onboarding/onboarding_pages.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "shell_fixture.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QPainter>

namespace {

class ShellScreenshotTest : public ShellTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        const QColor accent(0xA7, 0x8B, 0xFA);
        scope.setTheme(GetParam() ? LumoraTheme::dark(accent) : LumoraTheme::light(accent));
        directory = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/shell");
        QDir().mkpath(directory);
        makeUpdates();
    }

    void makeGate(DesktopCoreFactory factory = {})
    {
        gate = std::make_unique<RootGate>(context, auth, window, *updates, std::move(factory),
                                          [] { return QStringLiteral("en"); });
        gate->resize(1180, 760);
        gate->show();
        settle();
    }

    // Writes the gate at a pixel ratio of 2 and checks that it is not blank.
    void capture(const QString &name, int minColours = 8)
    {
        settle();
        QImage image(gate->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        gate->render(&painter);
        painter.end();
        const QString file = QStringLiteral("%1/%2_%3.png").arg(directory, name, GetParam() ? "dark" : "light");
        ASSERT_TRUE(image.save(file)) << file.toStdString();
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 23)
            for (int x = 0; x < image.width(); x += 23)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), minColours) << name.toStdString() << " looks blank";
    }

    QString directory;
    std::unique_ptr<RootGate> gate;
};

} // namespace

TEST_P(ShellScreenshotTest, StartupAndOnboardingPages)
{
    makeGate();
    capture(QStringLiteral("startup"), 1);
    restoreSignedOut();
    capture(QStringLiteral("onboarding_welcome"));
    gate->continueToSignIn();
    gate->signInPage()->setConsent(true);
    capture(QStringLiteral("onboarding_sign_in"));
    awaitTask(auth.startGoogleSignIn());
    capture(QStringLiteral("onboarding_browser"));
    // The page is captured settled: no fade draws it through an offscreen copy.
    ASSERT_NE(gate->browserPage(), nullptr);
    EXPECT_FALSE(gate->browserPage()->fadeEffectsAttached());
}

// The consent box drawn alone over the page, at a pixel ratio of 2.
QImage consentBoxImage(OnboardingConsentBox &box, const QColor &page)
{
    QImage image(box.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(page);
    box.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

qreal contrastRatio(const QColor &a, const QColor &b)
{
    const qreal la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// "Continue with Google" before the terms are accepted: the box is
// outlined, pulses in the accent on the clock, and a line says why, in
// every language. The box is the 40 x 40 control with its accent border,
// plain to see against the page on both themes.
TEST_P(ShellScreenshotTest, SignInAsksForTheConsentFirst)
{
    makeGate();
    restoreSignedOut();
    gate->continueToSignIn();
    settle();
    {
        OnboardingConsentBox *box = gate->signInPage()->consentBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->size(), QSize(40, 40));
        EXPECT_EQ(box->square().size(), QSizeF(24, 24));
        const QColor page = scope.palette().background;
        const QImage image = consentBoxImage(*box, page);
        // The border's middle on the square's left edge, and the inside.
        const QColor border = image.pixelColor(qRound((box->square().left() + 0.9) * 2), 40);
        EXPECT_GE(contrastRatio(border, page), 3.0) << border.name().toStdString();
        EXPECT_LT(contrastRatio(image.pixelColor(40, 40), page), 1.2) << "unticked, the square is open";
    }
    for (const char *language : {"en", "ru", "ja"}) {
        ASSERT_TRUE(localization.setLanguage(QString::fromLatin1(language)) || QByteArray(language) == "en");
        gate->resize(1280, 720);
        settle();
        SignInScreen *page = gate->signInPage();
        ASSERT_NE(page, nullptr);
        click(page->googleButton());
        settle();
        ASSERT_NE(page->consentHint(), nullptr) << language;
        EXPECT_EQ(page->consentHint()->text(), localization.text(QStringLiteral("ui.tickTheBoxToAcceptTheTerms")));
        EXPECT_GE(page->consentHint()->height(), page->consentHint()->heightForWidth(page->consentHint()->width()))
            << "every line of the hint shows";
        {
            // The hint reads as body text on its card as drawn: the colour
            // most of its box shows is the card over the page.
            LumoraText *hint = page->consentHint();
            const QImage shown = gate->grab().toImage();
            const qreal ratio = shown.devicePixelRatio();
            const QRect box(hint->mapTo(gate.get(), QPoint(0, 0)) * ratio, hint->size() * ratio);
            QHash<QRgb, int> counts;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    ++counts[shown.pixel(x, y)];
            QRgb card = 0;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                if (it.value() > counts.value(card))
                    card = it.key();
            EXPECT_GE(contrastRatio(hint->textColor(), QColor(card)), SignInScreen::hintMinimumContrast)
                << language << ": " << hint->textColor().name().toStdString() << " on " << QColor(card).name().toStdString();
        }
        EXPECT_EQ(auth.status(), AuthStatus::signedOut);
        OnboardingConsentBox *box = page->consentBox();
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->hasFocus());
        ASSERT_TRUE(box->isPulsing()) << language;
        clock.advance(OnboardingConsentBox::pulsePeriod / 2);
        EXPECT_GT(box->pulseLevel(), 0.9) << "at the top of the first pulse";
        capture(QStringLiteral("onboarding_sign_in_consent_%1").arg(QLatin1String(language)));
        clock.advance(OnboardingConsentBox::pulsePeriod * OnboardingConsentBox::pulseCount);
        EXPECT_FALSE(box->isPulsing());
        EXPECT_EQ(box->pulseLevel(), 0);
    }
    // Ticked: the square is filled with the accent.
    SignInScreen *page = gate->signInPage();
    click(page->consentBox());
    settle();
    ASSERT_TRUE(page->consent());
    const QImage ticked = consentBoxImage(*page->consentBox(), scope.palette().background);
    const QPoint inside = ((page->consentBox()->square().topLeft() + QPointF(3, 3)) * 2).toPoint();
    EXPECT_EQ(ticked.pixelColor(inside).rgb(), scope.accent().rgb());
}

TEST_P(ShellScreenshotTest, SignInErrorCard)
{
    // A platform failure whose text takes two lines of the card.
    browser.failure = QStringLiteral("No application is set up to open web links on this computer (xdg-open "
                                     "exited with status 3).");
    restoreSignedOut();
    awaitTask(auth.startGoogleSignIn());
    ASSERT_EQ(auth.status(), AuthStatus::error);
    makeGate();
    gate->signInPage()->setConsent(true);
    settle();
    SignInScreen *page = gate->signInPage();
    LumoraText *message = page->errorMessage();
    ASSERT_NE(message, nullptr);
    auto *card = page->findChild<QWidget *>(QStringLiteral("errorCard"));
    auto *icon = page->findChild<QWidget *>(QStringLiteral("errorIcon"));
    ASSERT_NE(card, nullptr);
    ASSERT_NE(icon, nullptr);
    capture(QStringLiteral("onboarding_sign_in_error"));

    // Every line of the message is shown.
    ASSERT_GT(message->heightForWidth(message->width()), message->fontMetrics().lineSpacing() + 2) << "two lines";
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
    // The card lines up with the button box above it.
    OnboardingActionButton *google = page->googleButton();
    const QRect buttonBox = google->rect().marginsRemoved(OnboardingActionButton::glowMargins());
    const QPoint buttonLeft = google->mapTo(page, buttonBox.topLeft());
    const QPoint cardLeft = card->mapTo(page, QPoint(0, 0));
    EXPECT_EQ(cardLeft.x(), buttonLeft.x());
    EXPECT_EQ(card->width(), buttonBox.width());
    // The icon sits on the first line of the text, not above or below it.
    const int iconCentre = icon->mapTo(page, icon->rect().center()).y();
    const int textTop = message->mapTo(page, QPoint(0, 0)).y();
    const int firstLine = message->fontMetrics().lineSpacing();
    EXPECT_GE(iconCentre, textTop);
    EXPECT_LE(iconCentre, textTop + firstLine + 2);
}

TEST_P(ShellScreenshotTest, HomeScreen)
{
    restoreSignedIn();
    releases.setManifest(FakeReleaseService::manifest(QStringLiteral("2.0.0"), QByteArray(64, 'I')));
    awaitTask(updates->checkForUpdates());
    makeGate([](AuthController &, QString) -> QCoro::Task<std::unique_ptr<DesktopCoreFacade>> {
        co_return std::unique_ptr<DesktopCoreFacade>(std::make_unique<FakeDesktopCore>());
    });
    ASSERT_TRUE(waitUntil([&] { return gate->home() && gate->home()->core(); }));
    capture(QStringLiteral("home"));
    gate->home()->selectSection(HomeSection::connections);
    capture(QStringLiteral("home_connections"));
    // The same screen after a live change of language (longer texts in the chrome).
    gate->home()->selectSection(HomeSection::stream);
    ASSERT_TRUE(localization.setLanguage(QStringLiteral("ru")));
    capture(QStringLiteral("home_ru"));
}

// A start on a disk without room, and with a data folder that cannot be
// written: the home screen says which folder and what to do, in English,
// Russian and Japanese (shell/<language>_start_<cause>_<light|dark>.png).
TEST_P(ShellScreenshotTest, AStartThatCannotWriteItsDataFolder)
{
    struct Cause {
        const char *name;
        const char *failure;
    };
    restoreSignedIn();
    for (const Cause cause : {Cause{"no_room", "The data folder /home/ann/.local/share/Lumora has no room left."},
                              Cause{"not_writable", "The data folder /home/ann/.local/share/Lumora cannot be written."}}) {
        const QString failure = QString::fromUtf8(cause.failure);
        makeGate([failure](AuthController &, QString) -> QCoro::Task<std::unique_ptr<DesktopCoreFacade>> {
            throw StateError(failure);
            co_return std::unique_ptr<DesktopCoreFacade>();
        });
        gate->resize(1280, 720);
        ASSERT_TRUE(waitUntil([&] { return gate->home() && gate->home()->coreError(); }));
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("ja")}) {
            localization.setLanguage(language);
            capture(language + QStringLiteral("_start_") + QLatin1String(cause.name));
            // Every wrapped line of the message is on screen, none cut off.
            const QList<LumoraText *> texts = gate->home()->content()->loading()->findChildren<LumoraText *>();
            ASSERT_FALSE(texts.isEmpty());
            for (const LumoraText *text : texts) {
                if (text->hasHeightForWidth()) {
                    EXPECT_GE(text->height(), text->heightForWidth(text->width())) << language.toStdString();
                }
            }
        }
        localization.setLanguage(QStringLiteral("en"));
        gate.reset();
    }
}

// The pages a streamer meets, at 1280 x 720 in Russian and Japanese, whose
// longer or unspaced texts are the first to be cut
// (shell/<language>_<page>_<light|dark>.png).
TEST_P(ShellScreenshotTest, OnboardingInRussianAndJapanese)
{
    const QStringList languages{QStringLiteral("ru"), QStringLiteral("ja")};
    restoreSignedOut();
    makeGate();
    gate->resize(1280, 720);
    for (const QString &language : languages) {
        localization.setLanguage(language);
        capture(language + QStringLiteral("_onboarding_welcome"));
    }
    gate->continueToSignIn();
    for (const QString &language : languages) {
        localization.setLanguage(language);
        capture(language + QStringLiteral("_onboarding_sign_in"));
    }
    gate->signInPage()->setConsent(true);
    awaitTask(auth.startGoogleSignIn());
    for (const QString &language : languages) {
        localization.setLanguage(language);
        capture(language + QStringLiteral("_onboarding_browser"));
    }
}

// Every section of the home screen and every settings section.
TEST_P(ShellScreenshotTest, HomeAndSettingsInRussianAndJapanese)
{
    restoreSignedIn();
    makeGate([](AuthController &, QString) -> QCoro::Task<std::unique_ptr<DesktopCoreFacade>> {
        co_return std::unique_ptr<DesktopCoreFacade>(std::make_unique<FakeDesktopCore>());
    });
    gate->resize(1280, 720);
    ASSERT_TRUE(waitUntil([&] { return gate->home() && gate->home()->core(); }));
    for (const QString &language : {QStringLiteral("ru"), QStringLiteral("ja")}) {
        localization.setLanguage(language);
        for (HomeSection section : enumValues<HomeSection>()) {
            gate->home()->selectSection(section);
            capture(language + QStringLiteral("_home_") + toName(section));
        }
        for (SettingsSection section : enumValues<SettingsSection>()) {
            gate->home()->openSettings(section);
            capture(language + QStringLiteral("_settings_") + toName(section));
        }
    }
}

TEST_P(ShellScreenshotTest, RequiredUpdate)
{
    restoreSignedIn();
    releases.setManifest(requiredManifest(QByteArray(64, 'I')));
    awaitTask(updates->checkForUpdates());
    makeGate();
    capture(QStringLiteral("update_required"));
}

INSTANTIATE_TEST_SUITE_P(Themes, ShellScreenshotTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &param) { return param.param ? "dark" : "light"; });
