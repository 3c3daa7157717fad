/*
 * Tests the onboarding pages, the shell that slides between them, and their painted backdrop, logo
 * and buttons, along with links, line wrapping and what a screen reader finds. Two kinds of time
 * run side by side: the fixture's clock, advanced by hand, moves the phases of the art, while page
 * slides, entrances and Qt's paints take real time and are awaited. Drawing cost is measured by
 * counting paint events and their area, and by counters in the widgets that tell how often a kept
 * picture was drawn anew. Motion is off unless a test turns it on, so most steps take effect
 * without waiting.
 */
#include "app/presentation/home/home_navigation.h"
#include "app/presentation/onboarding/onboarding_action_button.h"
#include "app/presentation/onboarding/onboarding_art.h"
#include "app/presentation/onboarding/onboarding_pages.h"
#include "app/presentation/onboarding/onboarding_shell.h"
#include "shell_fixture.h"
#include "ui/design_system/controls/lumora_text_block.h"

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// The paint events a widget received and the area they covered.
class PaintLog final : public QObject {
public:
    // Only counts what arrives after this point, so tests build it once earlier repaints have
    // settled. Qt drops the filter by itself when the log is destroyed.
    explicit PaintLog(QWidget &widget) { widget.installEventFilter(this); }

    int events = 0;
    // Adds up over all paint events until a test sets it back to zero. The rectangles of one
    // region do not overlap, so 40 by 40 plus 10 by 10 gives exactly 1700, but two events over the
    // same spot count it twice.
    int area = 0;

protected:
    // Sees each event before the widget does and returns false, so the widget still paints as
    // usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++events;
            for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
                area += rect.width() * rect.height();
        }
        return false;
    }
};

class OnboardingTest : public ShellTest {
protected:
    // The pages go in by step order: welcome is position 0, sign-in 1 and browser 2, which is what
    // the position checks below count in. Tests that want motion from the start enable it before
    // calling this.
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

    // The logo a page shows (pages rebuild: older ones wait for deletion, hidden).
    static OnboardingBrandAura *shownAura(QWidget *page)
    {
        // isVisible is true only if every parent is shown too, so this finds nothing once the
        // shell is hidden. Callers assert on the null.
        for (OnboardingBrandAura *aura : page->findChildren<OnboardingBrandAura *>())
            if (aura->isVisible())
                return aura;
        return nullptr;
    }

    WelcomeScreen *welcome = nullptr;
    SignInScreen *signIn = nullptr;
    BrowserAuthScreen *browserPage = nullptr;
    // Destroyed before the base fixture's members, such as the context and the window it was built
    // with.
    std::unique_ptr<OnboardingShell> shell;
};

} // namespace

// Two pages take less than twice the time of one. Until the slide ends neither the page being left
// nor the one coming in takes input.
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
    // The slide runs in real time, so the limit of 4000 ms leaves ample room over its 1600 ms.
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
    settle();
    // Started after the jump has settled, so the paints caused by the page change are not counted.
    PaintLog log(*shell->backdrop());
    // Three seconds would move a running backdrop by about 0.125, since six seconds make 0.25 in
    // the next test; a phase of exactly zero therefore shows that it stands still.
    clock.advance(3s);
    settle();
    EXPECT_EQ(shell->backdrop()->phase(), 0.0);
    for (const OnboardingBrandAura *aura : shell->findChildren<OnboardingBrandAura *>())
        EXPECT_EQ(aura->phase(), 0.0);
    EXPECT_EQ(log.events, 0) << "nothing repaints while the art rests";
    EXPECT_EQ(welcome->entranceProgress(), 1.0);
}

TEST_F(OnboardingTest, TheBackdropMovesWithTheClockWhenMotionIsAllowed)
{
    scope.setAnimationsEnabled(true);
    makeShell();
    clock.advance(6s);
    // A quarter of a round in six seconds means a full one takes 24. The tolerance of 0.01 is
    // worth about a quarter of a second.
    EXPECT_NEAR(shell->backdrop()->phase(), 0.25, 0.01);
}

TEST_F(OnboardingTest, TheBackdropRedrawsItsGlowsAndLinesThreeTimesASecondAndOnlyTheDotsBetween)
{
    scope.setAnimationsEnabled(true);
    makeShell();
    WelcomeBackdrop *backdrop = shell->backdrop();
    // The entrance repaints parts of the page too, and would be counted into the area of the first
    // ticks if it were still running.
    ASSERT_TRUE(waitUntil([&] { return welcome->entranceProgress() == 1.0; }, 4000)); // the page's own entrance
    settle();
    PaintLog log(*backdrop);
    const int whole = backdrop->width() * backdrop->height();
    int scenes = backdrop->renderedScenes(), sceneSteps = 0, dotSteps = 0;
    // Qt paints a requested update on its own short real-time timer: each
    // tick waits for its paint (the limit only catches a hang).
    const int ticks = static_cast<int>(std::chrono::milliseconds(1s) / WelcomeBackdrop::frameInterval);
    for (int tick = 0; tick < ticks; ++tick) {
        // Cleared before the clock moves, so both the wait and the limits below concern this tick
        // alone.
        log.area = 0;
        clock.advance(WelcomeBackdrop::frameInterval);
        ASSERT_TRUE(waitUntil([&] { return log.area > 0; }, 2000)) << "the dots move every tick";
        settle();
        // The scene counter tells which kind of tick this was: if it rose, the glows and lines
        // were drawn anew; if not, only small areas may have been repainted.
        if (backdrop->renderedScenes() != scenes) {
            ++sceneSteps;
            EXPECT_GE(log.area, whole) << "a new picture repaints the whole window";
        } else {
            ++dotSteps;
            // The dots' squares and the welcome page's logo.
            EXPECT_LT(log.area, whole / 10) << "tick " << tick << " repainted more than the moving parts";
        }
        scenes = backdrop->renderedScenes();
    }
    // A range and not an exact number, because the measured second may begin anywhere within a
    // step of the scene. Every tick is counted as one kind or the other, so at most three scene
    // steps leave at least ticks - 3 for the dots.
    EXPECT_GE(sceneSteps, 2);
    EXPECT_LE(sceneSteps, 3) << "the glows and lines move three times a second";
    EXPECT_GE(dotSteps, ticks - 3);

    const QImage first = backdrop->grab().toImage();
    backdrop->grab(QRect(10, 10, 40, 40));
    EXPECT_EQ(backdrop->renderedScenes(), scenes) << "repaints within a step copy the kept picture";
    clock.advance(2s);
    EXPECT_NE(backdrop->grab().toImage(), first) << "the backdrop moved";
}

// Compares the widget's cached drawing with the same static paint function run straight onto an
// image, once for each theme. The widget is never shown, so its phase is still the 0 that is
// passed to the direct call.
TEST_F(OnboardingTest, TheKeptBackdropLooksLikeTheBackdropDrawnAtFullResolution)
{
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        scope.setTheme(dark ? LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA)) : LumoraTheme::light(QColor(0x3B, 0x82, 0xF6)));
        WelcomeBackdrop backdrop(scope);
        backdrop.resize(640, 400);
        const QImage kept = backdrop.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QImage direct(backdrop.size(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so it needs a known start before anything is
        // painted on it.
        direct.fill(Qt::transparent);
        QPainter painter(&direct);
        WelcomeBackdrop::paint(painter, backdrop.size(), 0, scope.palette().background, scope.accent(),
                               scope.theme().isDark());
        painter.end();
        int worst = 0;
        qint64 total = 0;
        for (int y = 0; y < direct.height(); ++y)
            for (int x = 0; x < direct.width(); ++x) {
                // Reads both images at the same coordinates, which fits only while a grabbed pixel
                // equals a logical one, that is at a device pixel ratio of 1.
                const QRgb a = kept.pixel(x, y), b = direct.pixel(x, y);
                // A pixel counts with its worst channel: (10, 20, 30) against (12, 19, 35) differs
                // by 2, 1 and 5, so by 5.
                const int difference = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                                 std::abs(qBlue(a) - qBlue(b))});
                worst = std::max(worst, difference);
                total += difference;
            }
        // The glows scaled up from an eighth and the lines flattened a little
        // differently stay within a few levels, and on average within one or two.
        EXPECT_LE(worst, 6);
        // With 640 by 400, or 256000, pixels the summed differences must stay below 384000. This
        // catches a slight shift over the whole picture that the limit on the worst pixel would
        // let through.
        EXPECT_LT(static_cast<double>(total) / (direct.width() * direct.height()), 1.5);
    }
}

// The counter is compared with one baseline throughout: a second grab adds nothing, the theme adds
// one and the new size another.
TEST_F(OnboardingTest, AThemeOrSizeChangeRedrawsTheBackdropAndAHiddenOneKeepsNothing)
{
    makeShell();
    WelcomeBackdrop *backdrop = shell->backdrop();
    backdrop->grab();
    const int drawn = backdrop->renderedScenes();
    const QColor before = backdrop->grab().toImage().pixelColor(5, 5);
    EXPECT_EQ(backdrop->renderedScenes(), drawn);

    scope.setTheme(LumoraTheme::light(QColor(0xA7, 0x8B, 0xFA)));
    EXPECT_NE(backdrop->grab().toImage().pixelColor(5, 5), before);
    EXPECT_EQ(backdrop->renderedScenes(), drawn + 1);
    shell->resize(900, 700);
    backdrop->grab();
    EXPECT_EQ(backdrop->renderedScenes(), drawn + 2);

    auto *aura = shownAura(welcome);
    ASSERT_NE(aura, nullptr);
    // Makes the logo draw and keep its picture, so that finding none after the hide means it was
    // released and not that it never existed.
    aura->grab();
    ASSERT_TRUE(aura->isVisible());
    EXPECT_TRUE(backdrop->holdsImages());
    EXPECT_TRUE(aura->holdsImages());
    // Hiding the shell hides its children as well, and each of them is expected to drop its
    // pictures on its own.
    shell->hide();
    EXPECT_FALSE(backdrop->holdsImages());
    EXPECT_FALSE(aura->holdsImages());
}

TEST_F(OnboardingTest, ABackdropOrLogoDestroyedWhileShownEndsQuietly)
{
    // Destroying a shown widget hides it, and the hide rests its phase:
    // what that tells the widget must not reach it half destroyed.
    scope.setAnimationsEnabled(true);
    auto backdrop = std::make_unique<WelcomeBackdrop>(scope);
    backdrop->resize(320, 200);
    backdrop->show();
    auto aura = std::make_unique<OnboardingBrandAura>(scope, 96);
    aura->show();
    clock.advance(1s);
    // The phases have to be past zero here, or going to rest during destruction would change
    // nothing and the test would prove nothing. After the resets there is nothing to compare: the
    // test passes by getting through them.
    ASSERT_GT(backdrop->phase(), 0.0);
    ASSERT_GT(aura->phase(), 0.0);
    backdrop.reset();
    aura.reset();
}

TEST_F(OnboardingTest, TheLogoPulsesOnceAFrameOverItsOwnSquareFromOneDrawingOfItsSvg)
{
    scope.setAnimationsEnabled(true);
    makeShell();
    settle();
    ASSERT_TRUE(waitUntil([&] { return welcome->entranceProgress() == 1.0; }, 4000)); // the page's own entrance
    settle();
    auto *aura = shownAura(welcome);
    ASSERT_NE(aura, nullptr);
    PaintLog auraLog(*aura);
    // A grab paints the widget and so is logged as well. It is one of the few extra events that
    // the upper limit below leaves room for.
    const QImage first = aura->grab().toImage();
    // Each frame is painted on Qt's own short real-time timer: wait for it
    // (the limit only catches a hang).
    int frames = 0;
    // Steps through one second of the test clock and counts the frames as it goes; an interval of
    // 40 ms, say, would make 25. Waiting for the paint each time keeps Qt from merging several
    // updates into one.
    for (auto elapsed = 0ms; elapsed < 1s; elapsed += OnboardingBrandAura::frameInterval, ++frames) {
        const int painted = auraLog.events;
        clock.advance(OnboardingBrandAura::frameInterval);
        ASSERT_TRUE(waitUntil([&] { return auraLog.events > painted; }, 2000));
        settle();
    }
    // One paint a frame, a backdrop picture under it now and then.
    EXPECT_GE(auraLog.events, frames);
    EXPECT_LE(auraLog.events, frames + 6);
    EXPECT_NE(aura->grab().toImage(), first) << "the halo moved";
    clock.advance(3s);
    settle();
    // About four seconds of pulsing have passed by now, so a count of one shows that the halo
    // moves without the vector source being drawn again.
    EXPECT_EQ(aura->renderedLogos(), 1) << "the logo's vector source is drawn once per size and pixel ratio";
    // The size is part of what the kept logo depends on, so this must cost exactly one more
    // drawing.
    aura->setLogoSize(72);
    aura->grab();
    EXPECT_EQ(aura->renderedLogos(), 2);
}

TEST_F(OnboardingTest, AnEmptyAreaDrawsNoBackdrop)
{
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // A width of zero makes the size empty. The background passed in is opaque black, so a pixel
    // that is still transparent shows that nothing at all was painted.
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
    // Sent by hand because no real pointer is over the button. The three points are the local,
    // scene and global positions.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_EQ(button.drawnScale(), 1.0);
    EXPECT_EQ(button.shadowAlpha(), 0.0);
    button.setEnabled(true);
    // The same event on the enabled button does raise and enlarge it, which shows that the flat
    // result above comes from being disabled and not from an event without effect. Motion is off,
    // so the final values can be read at once.
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_NEAR(button.drawnScale(), 1.016, 1e-9);
    EXPECT_NEAR(button.shadowAlpha(), 0.34, 1e-9);
}

TEST_F(OnboardingTest, AButtonRepaintsFromItsKeptLookUntilItsStateOrThemeChanges)
{
    OnboardingActionButton button(scope, QStringLiteral("Continue"), OnboardingActionVariant::primary,
                                  QStringLiteral("assets/svg/arrow.svg"), 56);
    button.resize(260, 70);
    button.show();
    const QImage first = button.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Baseline for the counts below: hover, label and theme then add one drawing each, which makes
    // drawn + 3 at the end.
    const int drawn = button.renderedLooks();

    // A repaint of a part (the backdrop's dot behind it) copies that part of the same look.
    const QRect part(23, 9, 50, 37);
    // Comparing with a cut-out of the first image shows that a partial repaint takes its pixels
    // from the matching place, and does not start again at the button's corner.
    EXPECT_EQ(button.grab(part).toImage().convertToFormat(QImage::Format_ARGB32), first.copy(part));
    EXPECT_EQ(button.renderedLooks(), drawn);

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&button, &enter);
    const QImage hovered = button.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_NE(hovered, first) << "the hover shows";
    EXPECT_EQ(button.renderedLooks(), drawn + 1);
    button.setLabel(QStringLiteral("Another label"));
    EXPECT_NE(button.grab().toImage().convertToFormat(QImage::Format_ARGB32), hovered) << "the new label shows";
    scope.setTheme(LumoraTheme::light(QColor(0x3B, 0x82, 0xF6)));
    button.grab();
    EXPECT_EQ(button.renderedLooks(), drawn + 3) << "a new theme draws it again";

    EXPECT_TRUE(button.holdsImages());
    // A hidden button gives up its kept look, just as the backdrop and the logo do.
    button.hide();
    EXPECT_FALSE(button.holdsImages());
}

TEST_F(OnboardingTest, ANarrowBrowserPageStacksItsButtonsWithOpenAgainOnTop)
{
    restoreSignedOut();
    // The sign-in is started before the page is built, so the page opens with an attempt already
    // under way.
    awaitTask(auth.startGoogleSignIn());
    BrowserAuthScreen page(context, auth);
    page.resize(380, 700);
    page.show();
    settle();
    EXPECT_FALSE(page.buttonsInOneRow());
    ASSERT_NE(page.openAgainButton(), nullptr);
    // Both positions are mapped to the page, since the buttons may sit in different containers and
    // their own y values could not be compared.
    EXPECT_LT(page.openAgainButton()->mapTo(&page, QPoint(0, 0)).y(), page.cancelButton()->mapTo(&page, QPoint(0, 0)).y());
    // The same page is widened instead of a new one being built, so this also covers the change of
    // layout on resize.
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
    // Motion is still off while the page first appears, so it begins fully opaque and any lower
    // value later on belongs to the swap.
    EXPECT_DOUBLE_EQ(page.swapOpacity(), 1.0);

    // The exchange is held back, so the page stays on "completing".
    scope.setAnimationsEnabled(true);
    // The route must be in place before the link comes in, because accepting the link is what sets
    // off the exchange request.
    server.route("POST", QStringLiteral("/api/v1/auth/exchange"), FakeResponse::json(200, tokens()).heldBack());
    deepLinks.acceptExternalUri(QUrl(QStringLiteral("lumora://auth/callback?code=abc")));
    ASSERT_TRUE(waitUntil([&] { return auth.status() == AuthStatus::exchanging; }));
    EXPECT_LT(page.swapOpacity(), 1.0) << "the new heading and card fade in";
    // Motion is switched off again and the held answer let go while the page and the server still
    // exist, so no request is left waiting at the end of the test.
    scope.setAnimationsEnabled(false);
    server.releaseHeld();
}

// The label's signal is emitted directly, so this tests what the page does with an address and not
// the hit on the text. Comparing the whole list shows that the file address added nothing.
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

namespace {

// Where a label's rich text shows a piece of its words: one character in,
// on the middle of its line.
QPoint pointOfText(const QLabel &label, const QString &piece)
{
    // QLabel does not tell where a word is drawn, so its text is laid out again in a document with
    // the same font and width and no margin. The result matches only for a label whose text is
    // centred vertically, as it is by default: with an area 60 high and a text of 40, the text
    // starts 10 below the top.
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(label.font());
    document.setHtml(label.text());
    const QRect area = label.contentsRect();
    document.setTextWidth(area.width());
    // Asking for the size lays the text out.
    const qreal top = area.top() + (area.height() - document.size().height()) / 2;
    // Searches the plain text and uses the index as a document position. A piece that is not found
    // gives a null point.
    const int at = int(document.toPlainText().indexOf(piece));
    if (at < 0)
        return {};
    const QTextBlock block = document.findBlock(at);
    // The position after the first letter, relative to its own block: a piece found at 12 in a
    // block starting at 0 gives 13. A click there falls inside the word and not on the border with
    // the one before it.
    const int inBlock = at - block.position() + 1;
    const QTextLine line = block.layout()->lineForTextPosition(inBlock);
    if (!line.isValid())
        return {};
    const QPointF origin = block.layout()->position();
    // Adds up the label's area, the block's offset and the line's offset, because each is relative
    // to the one before.
    return QPoint(int(area.left() + origin.x() + line.cursorToX(inBlock)),
                  int(top + origin.y() + line.y() + line.height() / 2));
}

} // namespace

// As the words beside a check box: a click on the consent sentence ticks
// the box and a second one unticks it; a click on a link opens only it.
TEST_F(OnboardingTest, ClickingTheConsentSentenceTicksTheBoxAndItsLinksOnlyOpen)
{
    restoreSignedOut();
    SignInScreen page(context, auth);
    page.resize(1000, 760);
    page.show();
    settle();
    // Looked up afresh before each click, because a change of state may rebuild the page and leave
    // an old, hidden sentence behind under the same name.
    const auto shownSentence = [&]() -> QLabel * {
        for (QLabel *label : page.findChildren<QLabel *>(QStringLiteral("consentText")))
            if (label->isVisible())
                return label;
        return nullptr;
    };
    QLabel *sentence = shownSentence();
    ASSERT_NE(sentence, nullptr);
    const QPoint terms = pointOfText(*sentence, localization.text(QStringLiteral("ui.termsOfService_0c8a9a")));
    ASSERT_FALSE(terms.isNull());
    QTest::mouseClick(sentence, Qt::LeftButton, {}, terms);
    settle();
    EXPECT_EQ(browser.opened.size(), 1);
    EXPECT_FALSE(page.consentBox()->value()) << "opening the terms is no agreement";

    // The first round expects the box ticked and the second expects it clear again. The words are
    // searched for in English, so the fixture has to be running in that language.
    for (const bool ticked : {true, false}) {
        sentence = shownSentence();
        ASSERT_NE(sentence, nullptr);
        QTest::mouseClick(sentence, Qt::LeftButton, {}, pointOfText(*sentence, QStringLiteral("I agree")));
        settle();
        EXPECT_EQ(page.consentBox()->value(), ticked);
    }
    // Still the one page opened by the terms link: clicks on the plain words must not open
    // anything.
    EXPECT_EQ(browser.opened.size(), 1);
}

// Japanese has no spaces: every wrapping text of the pages, the consent
// sentence with its links too, breaks its lines only between phrases.
TEST_F(OnboardingTest, JapaneseTextsOfEveryPageWrapBetweenPhrases)
{
    // Switched before the shell is built, so the pages are made with the Japanese texts from the
    // start.
    ASSERT_TRUE(localization.setLanguage(QStringLiteral("ja")));
    restoreSignedOut();
    makeShell();
    settle();
    int japanese = 0;
    for (QLabel *label : shell->findChildren<QLabel *>()) {
        if (!label->wordWrap())
            continue;
        // Rich text goes through a document first, so that only the words a reader sees are
        // examined and not the tags or link addresses.
        QTextDocument document;
        if (label->textFormat() == Qt::RichText)
            document.setHtml(label->text());
        else
            document.setPlainText(label->text());
        const QString shown = document.toPlainText();
        // The range takes in hiragana, katakana and the common kanji: の is U+306E and counts, a
        // Latin letter such as A at U+0041 does not.
        if (std::any_of(shown.cbegin(), shown.cend(), [](QChar c) { return c.unicode() >= 0x3040 && c.unicode() <= 0x9FFF; }))
            ++japanese;
        // Checks by repetition: text that has already been prepared for breaking between phrases
        // must come out of the same function unchanged.
        EXPECT_EQ(lumoraJapanesePhrases(shown), shown) << label->objectName().toStdString() << ": " << shown.toStdString();
    }
    // Without a minimum, the loop would also pass if it met no Japanese label at all.
    EXPECT_GE(japanese, 3) << "the pages show their Japanese texts";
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

// Blank and empty names fall back to a question mark, and leading spaces are skipped. The emoji
// takes two UTF-16 units, so code that took just the first QChar would return half a character.
INSTANTIATE_TEST_SUITE_P(
    Names, ProfileInitialTest,
    ::testing::Values(InitialCase{QStringLiteral("   "), QStringLiteral("?")}, InitialCase{QString(), QStringLiteral("?")},
                      InitialCase{QStringLiteral(" ada"), QStringLiteral("A")},
                      InitialCase{QString::fromUtf8("éva"), QString::fromUtf8("É")},
                      InitialCase{QString::fromUtf8("😀 Joy"), QString::fromUtf8("😀")}));

namespace {

// What a screen reader reaches under `node`: the names of the accessible
// objects shown, walked through the shown ones only (it skips what is
// invisible and all that lies under it).
void collectReadableNames(QAccessibleInterface *node, QStringList &names)
{
    // Goes depth first and adds a node's name before those of its children. An object without a
    // name is still walked through, since its children may have one. Names are appended to the
    // list, so a caller who uses it again has to clear it.
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (!child || child->state().invisible)
            continue;
        if (const QString name = child->text(QAccessible::Name); !name.isEmpty())
            names.append(name);
        collectReadableNames(child, names);
    }
}

// Adds only the parameter interface, because OnboardingTest already derives from testing::Test and
// TestWithParam would bring in that base a second time.
class OnboardingAccessibilityTest : public OnboardingTest, public ::testing::WithParamInterface<const char *> {};

} // namespace

// The sign-in page in front: its controls are read out, the welcome and
// browser pages beside it are not; the consent box is named by the consent
// sentence in the streamer's language.
TEST_P(OnboardingAccessibilityTest, OnlyThePageInFrontIsReadOutAndTheConsentBoxByItsSentence)
{
    const QString language = QString::fromLatin1(GetParam());
    // The first half covers the language already in use, so that setLanguage is called, and has to
    // succeed, only for a real change.
    ASSERT_TRUE(localization.languageCode() == language || localization.setLanguage(language));
    makeShell()->transition()->setStep(OnboardingStep::signIn);
    settle();
    // During a slide two pages would be partly in view, and the question of which one is read out
    // would have no clear answer.
    ASSERT_FALSE(shell->transition()->isAnimating());
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(shell.get());
    ASSERT_NE(root, nullptr);
    QStringList names;
    collectReadableNames(root, names);

    // The expected labels come from the same localization as the pages, so one test body serves
    // every language in the list.
    const QString continueLabel = localization.text(QStringLiteral("ui.continue_2e0262"));
    const QString openAgain = localization.text(QStringLiteral("ui.openBrowserAgain_0425ed"));
    const QString google = localization.text(QStringLiteral("ui.continueWithGoogle_ccc5b0"));
    EXPECT_TRUE(names.contains(google)) << names.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(names.contains(continueLabel)) << "the welcome page is read out beside the sign-in page";
    EXPECT_FALSE(names.contains(openAgain)) << "the browser page is read out beside the sign-in page";

    const QString sentence = localization.text(
        QStringLiteral("ui.iAgreeToTheTermsAndPrivacy_fc8767"),
        {{QStringLiteral("terms"), localization.text(QStringLiteral("ui.termsOfService_0c8a9a"))},
         {QStringLiteral("privacy"), localization.text(QStringLiteral("ui.privacyPolicy_9db108"))}});
    // A brace left over would mean that a placeholder was not filled in, and the comparison below
    // would then be made against a raw template.
    ASSERT_FALSE(sentence.contains(QLatin1Char('{'))) << sentence.toStdString();
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(signIn->consentBox());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(QAccessible::Name), sentence);
    // Asking the box directly does not show that it can be reached, so its name must also turn up
    // in the walk from the shell.
    EXPECT_TRUE(names.contains(sentence)) << "the box is reached from the window";

    // Back to the welcome page: now it alone is read out.
    shell->transition()->setStep(OnboardingStep::welcome);
    settle();
    // Needed because the walk appends: the sign-in names from the first round would otherwise
    // still be in the list and fail the checks below.
    names.clear();
    collectReadableNames(root, names);
    EXPECT_TRUE(names.contains(continueLabel));
    EXPECT_FALSE(names.contains(google));
    EXPECT_FALSE(names.contains(sentence));
}

INSTANTIATE_TEST_SUITE_P(Languages, OnboardingAccessibilityTest, ::testing::Values("en", "ru", "ja"),
                         [](const ::testing::TestParamInfo<const char *> &language) {
                             // Ends each test's name with its language code, so a failure shows at
                             // once which language it belongs to.
                             return std::string(language.param);
                         });
