#include "app/presentation/home/home_navigation.h"
#include "app/presentation/onboarding/onboarding_action_button.h"
#include "app/presentation/onboarding/onboarding_art.h"
#include "app/presentation/onboarding/onboarding_pages.h"
#include "app/presentation/onboarding/onboarding_shell.h"
#include "shell_fixture.h"

#include <QImage>
#include <QLabel>
#include <QPainter>

using namespace std::chrono_literals;

namespace {

class OnboardingTest : public ShellTest {
protected:
    OnboardingShell *makeShell()
    {
        welcome = new WelcomeScreen(context, [] {});
        signIn = new SignInScreen(context, auth);
        browserPage = new BrowserAuthScreen(context, auth);
        shell = std::make_unique<OnboardingShell>(context, window, std::array<OnboardingPage *, 3>{welcome, signIn, browserPage});
        shell->resize(1000, 760);
        shell->show();
        return shell.get();
    }

    WelcomeScreen *welcome = nullptr;
    SignInScreen *signIn = nullptr;
    BrowserAuthScreen *browserPage = nullptr;
    std::unique_ptr<OnboardingShell> shell;
};

} // namespace

TEST_F(OnboardingTest, PagesSlideOnePageIn920MsAndTwoIn1600WithNoInputMeanwhile)
{
    scope.setAnimationsEnabled(true);
    OnboardingPageTransition *transition = makeShell()->transition();
    EXPECT_EQ(transition->durationTo(OnboardingStep::signIn), 920ms);
    EXPECT_EQ(transition->durationTo(OnboardingStep::browser), 1600ms);
    transition->setStep(OnboardingStep::browser);
    EXPECT_TRUE(transition->isAnimating());
    EXPECT_FALSE(transition->acceptsInput(OnboardingStep::browser));
    EXPECT_FALSE(transition->acceptsInput(OnboardingStep::welcome));
    ASSERT_TRUE(waitUntil([&] { return !transition->isAnimating(); }, 4000));
    EXPECT_DOUBLE_EQ(transition->position(), 2.0);
    EXPECT_TRUE(transition->acceptsInput(OnboardingStep::browser));
}

TEST_F(OnboardingTest, UnderReducedMotionThePagesJumpAndTheArtStandsStill)
{
    OnboardingPageTransition *transition = makeShell()->transition();
    transition->setStep(OnboardingStep::browser);
    EXPECT_FALSE(transition->isAnimating());
    EXPECT_DOUBLE_EQ(transition->position(), 2.0);
    clock.advance(3s);
    EXPECT_EQ(shell->backdrop()->phase(), 0.0);
    EXPECT_EQ(welcome->entranceProgress(), 1.0);
}

TEST_F(OnboardingTest, TheBackdropMovesWithTheClockWhenMotionIsAllowed)
{
    scope.setAnimationsEnabled(true);
    makeShell();
    clock.advance(6s);
    EXPECT_NEAR(shell->backdrop()->phase(), 0.25, 0.01);
}

TEST_F(OnboardingTest, TheBackdropDrawsEachFrameOnceAndTenFramesASecond)
{
    scope.setAnimationsEnabled(true);
    makeShell();
    WelcomeBackdrop *backdrop = shell->backdrop();
    backdrop->resize(400, 300);
    const QImage first = backdrop->grab().toImage();
    const int drawn = backdrop->renderedFrames();
    backdrop->grab();
    backdrop->grab(QRect(10, 10, 40, 40));
    EXPECT_EQ(backdrop->renderedFrames(), drawn) << "repaints within a frame copy the drawn frame";

    clock.advance(60ms);
    backdrop->grab();
    EXPECT_EQ(backdrop->renderedFrames(), drawn) << "no new frame before a tenth of a second";
    clock.advance(1s);
    const QImage later = backdrop->grab().toImage();
    EXPECT_GE(backdrop->renderedFrames(), drawn + 1);
    EXPECT_LE(backdrop->renderedFrames(), drawn + 10) << "at most ten frames a second";
    EXPECT_NE(first, later) << "the backdrop moved";

    // The copy shows exactly what drawing the frame directly shows.
    QImage direct(backdrop->size(), QImage::Format_ARGB32_Premultiplied);
    direct.fill(Qt::transparent);
    QPainter painter(&direct);
    WelcomeBackdrop::paint(painter, backdrop->size(), backdrop->phase(), scope.palette().background, scope.accent(),
                           scope.theme().isDark());
    painter.end();
    EXPECT_EQ(later.convertToFormat(QImage::Format_ARGB32_Premultiplied), direct);
}

TEST_F(OnboardingTest, AnEmptyAreaDrawsNoBackdrop)
{
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    WelcomeBackdrop::paint(painter, QSizeF(0, 10), 0, Qt::black, Qt::white, true);
    painter.end();
    EXPECT_EQ(image.pixelColor(5, 5).alpha(), 0);
}

TEST_F(OnboardingTest, ADisabledButtonStaysFlatWhateverThePointerDoes)
{
    OnboardingActionButton button(scope, QStringLiteral("Go"), OnboardingActionVariant::primary,
                                  QStringLiteral("assets/svg/arrow.svg"), 56);
    button.resize(244, 56);
    button.show();
    button.setEnabled(false);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_EQ(button.drawnScale(), 1.0);
    EXPECT_EQ(button.shadowAlpha(), 0.0);
    button.setEnabled(true);
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_NEAR(button.drawnScale(), 1.016, 1e-9);
    EXPECT_NEAR(button.shadowAlpha(), 0.34, 1e-9);
}

TEST_F(OnboardingTest, ANarrowBrowserPageStacksItsButtonsWithOpenAgainOnTop)
{
    restoreSignedOut();
    awaitTask(auth.startGoogleSignIn());
    BrowserAuthScreen page(context, auth);
    page.resize(380, 700);
    page.show();
    settle();
    EXPECT_FALSE(page.buttonsInOneRow());
    ASSERT_NE(page.openAgainButton(), nullptr);
    EXPECT_LT(page.openAgainButton()->mapTo(&page, QPoint(0, 0)).y(), page.cancelButton()->mapTo(&page, QPoint(0, 0)).y());
    page.resize(700, 700);
    settle();
    EXPECT_TRUE(page.buttonsInOneRow());
}

TEST_F(OnboardingTest, TheBrowserPageFadesItsHeadingAndCardWhenTheCodeArrives)
{
    restoreSignedOut();
    awaitTask(auth.startGoogleSignIn());
    BrowserAuthScreen page(context, auth);
    page.resize(700, 700);
    page.show();
    settle();
    EXPECT_DOUBLE_EQ(page.swapOpacity(), 1.0);

    // The exchange is held back, so the page stays on "completing".
    scope.setAnimationsEnabled(true);
    server.route("POST", QStringLiteral("/api/v1/auth/exchange"), FakeResponse::json(200, tokens()).heldBack());
    deepLinks.acceptExternalUri(QUrl(QStringLiteral("lumora://auth/callback?code=abc")));
    ASSERT_TRUE(waitUntil([&] { return auth.status() == AuthStatus::exchanging; }));
    EXPECT_LT(page.swapOpacity(), 1.0) << "the new heading and card fade in";
    scope.setAnimationsEnabled(false);
    server.releaseHeld();
}

TEST_F(OnboardingTest, PolicyLinksOpenOnlyTheConfiguredPages)
{
    restoreSignedOut();
    SignInScreen page(context, auth);
    auto *sentence = page.findChild<QLabel *>(QStringLiteral("consentText"));
    ASSERT_NE(sentence, nullptr);
    Q_EMIT sentence->linkActivated(QStringLiteral("https://lumora.example/terms/"));
    Q_EMIT sentence->linkActivated(QStringLiteral("file:///etc/passwd"));
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://lumora.example/terms/"))});
}

struct InitialCase {
    QString name;
    QString initial;
};

class ProfileInitialTest : public ::testing::TestWithParam<InitialCase> {};

TEST_P(ProfileInitialTest, IsTheFirstCodePointInUpperCase)
{
    EXPECT_EQ(profileInitial(GetParam().name), GetParam().initial);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ProfileInitialTest,
    ::testing::Values(InitialCase{QStringLiteral("   "), QStringLiteral("?")}, InitialCase{QString(), QStringLiteral("?")},
                      InitialCase{QStringLiteral(" ada"), QStringLiteral("A")},
                      InitialCase{QString::fromUtf8("éva"), QString::fromUtf8("É")},
                      InitialCase{QString::fromUtf8("😀 Joy"), QString::fromUtf8("😀")}));
