/*
 * Exercises the small indicators of the stream screen as real widgets: the speech control, summary
 * strip, status footer, pinned message banner, resize divider and avatars. Where a widget shows
 * workspace state, the test puts that state into the fixture's facade, places the widget at a
 * fixed size and reads its accessors, the calls the facade recorded or the painted pixels. Later
 * facade changes reach a widget through sync(), so a test that makes one calls it before checking
 * again. Time moves with the fixture's clock, which the countdown tests advance by hand.
 */
#include "ui/design_system/controls/lumora_workspace_toggle.h"
#include "ui/design_system/controls/lumora_text.h"
#include "app/runtime/demo_workspace_data.h"
#include "features/stream/presentation/stream_pinned_message_banner.h"
#include "features/stream/presentation/stream_platform_style.h"
#include "features/stream/presentation/stream_resize_divider.h"
#include "features/stream/presentation/stream_status_footer.h"
#include "features/stream/presentation/stream_summary_progress.h"
#include "features/stream/presentation/stream_tts_control.h"
#include "features/stream/presentation/stream_user_avatar.h"
#include "stream_ui_fixture.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

using namespace std::chrono_literals;

namespace {

using StreamIndicatorsTest = StreamUiTest;

TEST_F(StreamIndicatorsTest, TheQueueLabelCountsWhatWasHandledWhileSpeechIsOn)
{
    // Handled means spoken, skipped or filtered, 4 + 1 + 2 = 7 of the 10 received; the leading 3
    // is the number of items in the queue.
    TtsSnapshot snapshot;
    snapshot.enabled = true;
    snapshot.items = QList<TtsQueueItem>(3);
    snapshot.received = 10;
    snapshot.spoken = 4;
    snapshot.skipped = 1;
    snapshot.filtered = 2;
    EXPECT_EQ(StreamTtsControl::queueCounts(snapshot), (StreamTtsControl::QueueCounts{3, 7, 10}));
    EXPECT_EQ(StreamTtsControl::queueLabel(snapshot, texts), QStringLiteral("TTS 3 · 7/10"));
    // With speech off the counters are dropped from the label, though the snapshot still holds
    // them.
    snapshot.enabled = false;
    EXPECT_EQ(StreamTtsControl::queueLabel(snapshot, texts), tr(QStringLiteral("ui.tts_eacaf3")));
}

TEST_F(StreamIndicatorsTest, TheFirstSwitchingOnOpensTheSpeechSettingsAndTheNextEnablesSpeech)
{
    // While this is set, switching on is diverted: the settings open, the prompt is marked and no
    // enabling call reaches the facade.
    facade.promptForTtsSetup = true;
    int settingsOpened = 0;
    auto *control = place(new StreamTtsControl(context, [&settingsOpened] { ++settingsOpened; }, false),
                          QRect(0, 0, 260, 32));
    control->switchSpeech(true);
    settle();
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(facade.ttsSetupPromptMarks, 1);
    EXPECT_TRUE(facade.ttsEnabledCalls.isEmpty());
    // The same call now goes through, since the diversion happens once.
    control->switchSpeech(true);
    settle();
    EXPECT_EQ(facade.ttsEnabledCalls, QList<bool>({true}));
    control->sync();
    EXPECT_TRUE(control->toggle()->value());
}

// The name becomes the last part of the test's name, so it has to be unique among the rows and
// made of letters, digits or underscores.
struct SummaryTextCase {
    const char *name;
    bool generating;
    bool messageMode;
    QString expected;
};

class StreamSummaryStatusText : public ::testing::TestWithParam<SummaryTextCase> {};

TEST_P(StreamSummaryStatusText, ReadsTheProgressOfTheMode)
{
    // Message mode reads 7 of 20 and leaves out the 5; interval mode reads 7 and the 5 minutes and
    // leaves out the 20. While a summary is generated none of the numbers shows.
    EXPECT_EQ(StreamSummaryProgress::statusText(GetParam().generating, GetParam().messageMode, 7, 20, 5),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, StreamSummaryStatusText,
                         ::testing::Values(SummaryTextCase{"messages", false, true, QStringLiteral("7 / 20")},
                                           SummaryTextCase{"interval", false, false, QStringLiteral("7 · 5 min")},
                                           SummaryTextCase{"generatingMessages", true, true, QStringLiteral("Generating…")},
                                           SummaryTextCase{"generatingInterval", true, false,
                                                           QStringLiteral("Generating…")}),
                         [](const ::testing::TestParamInfo<SummaryTextCase> &param) {
                             return std::string(param.param.name);
                         });

TEST_F(StreamIndicatorsTest, TheProgressBarShowsFrom340PixelsOnAndNotWhileDisabled)
{
    facade.summaryOn = true;
    int taps = 0;
    // 339 is one pixel under the width at which the bar appears; the status text does not need
    // that room.
    auto *strip = place(new StreamSummaryProgress(context, [&taps] { ++taps; }), QRect(0, 0, 339, 48));
    EXPECT_TRUE(strip->isCompact());
    EXPECT_FALSE(strip->showsProgressBar());
    EXPECT_TRUE(strip->showsStatusText());
    strip->resize(340, 48);
    settle();
    EXPECT_TRUE(strip->showsProgressBar());
    // Switching the summary off hides text and bar even at a width with room for both, but a click
    // is still reported.
    facade.summaryOn = false;
    strip->sync();
    EXPECT_FALSE(strip->showsStatusText());
    EXPECT_FALSE(strip->showsProgressBar());
    click(strip);
    EXPECT_EQ(taps, 1);
}

TEST_F(StreamIndicatorsTest, TheFooterSplitsInHalvesWithoutSideElementsAndLinesUpUnderThem)
{
    auto *footer = place(new StreamStatusFooter(context, [] {}, [] {}), QRect(0, 0, 1000, 48));
    // Zeros mean there is no side column to line up with, so the footer divides itself. With a
    // separator of 1 the presence gets (1000 - 1) / 2 = 499 by integer division, and the summary
    // starts at 500.
    footer->setSideLayout(0, 0);
    // The separator follows the theme: the panel gap where panels are separated, otherwise one
    // pixel.
    const int separator = scope.workspaceTheme().separatedPanels ? static_cast<int>(scope.workspaceTheme().panelGap) : 1;
    EXPECT_EQ(footer->presenceGeometry().width(), (1000 - separator) / 2);
    EXPECT_EQ(footer->summaryGeometry().left(), footer->presenceGeometry().width() + separator);
    // The summary takes the side column's 512 and the presence what remains beyond the gap of 8,
    // which is 480.
    footer->setSideLayout(512, 8);
    EXPECT_EQ(footer->summaryGeometry().width(), 512);
    // QRect::right() is left + width - 1, so a part that ends flush with the 1000 wide footer has
    // its right at 999.
    EXPECT_EQ(footer->summaryGeometry().right(), 999);
    EXPECT_EQ(footer->presenceGeometry().width(), 1000 - 512 - 8);
}

TEST_F(StreamIndicatorsTest, ModeratorPresenceShowsChipsOrTheNoOneNote)
{
    auto *footer = place(new StreamStatusFooter(context, [] {}, [] {}), QRect(0, 0, 1000, 48));
    EXPECT_TRUE(footer->presence()->showsNoOneOnline());
    EXPECT_EQ(footer->presence()->shieldColor(), LumoraWorkspacePalette::resolve(scope.theme()).mutedForeground);
    // The name has 17 letters, one more than a chip shows: the first 16 remain and an ellipsis
    // replaces the last.
    facade.moderators = {WorkspaceOnlineModerator{QStringLiteral("m"), QStringLiteral("abcdefghijklmnopq"), std::nullopt}};
    footer->sync();
    EXPECT_FALSE(footer->presence()->showsNoOneOnline());
    // Stops here on an empty list, because first() must not be called on one.
    ASSERT_EQ(footer->presence()->chips().size(), 1);
    EXPECT_EQ(footer->presence()->chips().first()->shownName(), QStringLiteral("abcdefghijklmnop…"));
    EXPECT_EQ(footer->presence()->shieldColor(), scope.accent());
}

// The footer's parts take a click: assistive technology reads each as a
// button named by what it shows (a moderator by the whole name) and presses
// it as a tap does.
TEST_F(StreamIndicatorsTest, TheFooterPartsAreButtonsNamedByWhatTheyShow)
{
    int moderation = 0;
    int summary = 0;
    auto *footer = place(new StreamStatusFooter(context, [&moderation] { ++moderation; }, [&summary] { ++summary; }),
                         QRect(0, 0, 1000, 48));
    facade.summaryOn = false;
    footer->sync();
    // Qt owns and caches the interface it returns, so nothing here deletes it.
    const auto read = [](QWidget *widget) { return QAccessible::queryAccessibleInterface(widget); };
    const auto press = [&](QWidget *widget) {
        read(widget)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };
    // Pairs a footer part with the texts that its accessible name joins by a comma and with the
    // counter its press must raise.
    struct Part {
        QWidget *widget;
        QStringList shown;
        int *taps;
    };
    const Part parts[] = {
        {footer->presence(), {tr(QStringLiteral("ui.moderators_6a847e")), tr(QStringLiteral("ui.noOneOnline_10d2e1"))},
         &moderation},
        {footer->summary(), {tr(QStringLiteral("ui.aiSummary_28890d")), tr(QStringLiteral("ui.notEnabled_83383b"))},
         &summary}};
    for (const Part &part : parts) {
        EXPECT_EQ(read(part.widget)->role(), QAccessible::Button);
        EXPECT_EQ(read(part.widget)->text(QAccessible::Name), part.shown.join(QStringLiteral(", ")));
        press(part.widget);
        EXPECT_EQ(*part.taps, 1) << part.shown.first().toStdString();
    }

    // With someone online the heading alone names the part, and the moderator becomes a child
    // button inside it.
    facade.moderators = {WorkspaceOnlineModerator{QStringLiteral("m"), QStringLiteral("abcdefghijklmnopq"), std::nullopt}};
    footer->sync();
    EXPECT_EQ(read(footer->presence())->text(QAccessible::Name), tr(QStringLiteral("ui.moderators_6a847e")));
    ASSERT_EQ(read(footer->presence())->childCount(), 1) << "the moderator is read inside";
    QAccessibleInterface *chip = read(footer->presence())->child(0);
    EXPECT_EQ(chip->role(), QAccessible::Button);
    // The chip draws this name shortened to 16 letters; the accessible name must stay whole.
    EXPECT_EQ(chip->text(QAccessible::Name), QStringLiteral("abcdefghijklmnopq"));
    // Pressing a moderator runs the same callback as pressing the presence part, so the count goes
    // from the loop's 1 to 2.
    chip->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(moderation, 2);
}

TEST_F(StreamIndicatorsTest, TheBannerCountsDownEverySecondAndStopsWithDemoData)
{
    // 65 seconds read as 1:05. After 6 and then 120 more seconds the pin is 61 past its end, and
    // the text rests at 0:00 instead of going negative.
    facade.pinned = PinnedMessageState(QStringLiteral("p"), QStringLiteral("Giveaway"), clock.now() + 65s,
                                       QStringLiteral("session-1"));
    auto *banner = place(new StreamPinnedMessageBanner(context), QRect(0, 0, 600, 56));
    EXPECT_EQ(banner->countdownText(), QStringLiteral("1:05"));
    EXPECT_TRUE(banner->isTicking());
    clock.advance(6s);
    EXPECT_EQ(banner->countdownText(), QStringLiteral("0:59"));
    clock.advance(120s);
    EXPECT_EQ(banner->countdownText(), QStringLiteral("0:00"));
    DemoWorkspaceData demo;
    facade.demo = &demo;
    // Demo data hides the banner although a pin is still set, and the ticking has to stop with it,
    // or a hidden banner would go on updating.
    banner->sync();
    EXPECT_FALSE(banner->isTicking());
    EXPECT_FALSE(banner->isVisible());
}

// The countdown's figures are of one width: as "1:01" turns into "1:00"
// the right-aligned text starts where it started (proportional figures
// move it by the difference between a "1" and a "0").
TEST_F(StreamIndicatorsTest, TheCountdownsFiguresKeepTheirPlacesAsTheyTick)
{
    facade.pinned = PinnedMessageState(QStringLiteral("p"), QStringLiteral("Giveaway"), clock.now() + 61s,
                                       QStringLiteral("session-1"));
    auto *banner = place(new StreamPinnedMessageBanner(context), QRect(0, 0, 600, 56));
    const LumoraText *countdown = banner->countdownView();
    // Finds the leftmost column with a pixel unlike the corner at (0, 0), which is taken as
    // background, or gives -1 when the image is of one colour. The cast is needed because grab()
    // is not const.
    const auto firstInkColumn = [countdown] {
        const QImage image = const_cast<LumoraText *>(countdown)->grab().toImage();
        const QRgb background = image.pixel(0, 0);
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixel(x, y) != background)
                    return x;
        return -1;
    };
    ASSERT_EQ(countdown->text(), QStringLiteral("1:01"));
    // An unchanged width alone would not show that the figures stay put, so the column where the
    // drawing starts is compared as well.
    const int width = countdown->sizeHint().width();
    const int start = firstInkColumn();
    // Without this stop, two blank images would both give -1 and pass as equal.
    ASSERT_GE(start, 0) << "the countdown draws nothing";
    clock.advance(1s);
    settle();
    ASSERT_EQ(countdown->text(), QStringLiteral("1:00"));
    EXPECT_EQ(countdown->sizeHint().width(), width);
    EXPECT_EQ(firstInkColumn(), start) << "the figures moved";
    EXPECT_EQ(countdown->accessibleFacts().name, QStringLiteral("1:00"));
}

TEST_F(StreamIndicatorsTest, TheBannersCloseButtonRemovesThePin)
{
    facade.pinned = PinnedMessageState(QStringLiteral("p"), QStringLiteral("Giveaway"), clock.now() + 65s, std::nullopt);
    auto *banner = place(new StreamPinnedMessageBanner(context), QRect(0, 0, 600, 56));
    // Calls the removal directly instead of clicking. The pin is held by the facade, so its
    // absence there shows that the request went through.
    banner->unpin();
    settle();
    EXPECT_FALSE(facade.pinned.has_value());
}

TEST_F(StreamIndicatorsTest, TheResizeDividerReportsDragDeltasAlongItsAxis)
{
    // A vertical divider stands between areas side by side, so it is dragged along x and shows the
    // horizontal resize cursor.
    auto *divider = place(new StreamResizeDivider(scope, Qt::Vertical, [](const LumoraTheme &) { return QColor(Qt::red); }), QRect(100, 0, 8, 400));
    QList<double> deltas;
    int starts = 0;
    int ends = 0;
    divider->onDragUpdate = [&deltas](double delta) { deltas.append(delta); };
    divider->onDragStart = [&starts] { ++starts; };
    divider->onDragEnd = [&ends] { ++ends; };
    const auto send = [divider](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        // By Qt's convention a move names no button of its own and carries the held ones in the
        // buttons argument, while a release passes the buttons still held, here none.
        QMouseEvent event(type, at, divider->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(divider, &event);
    };
    send(QEvent::MouseButtonPress, QPointF(4, 50), Qt::LeftButton);
    EXPECT_TRUE(divider->isDragging());
    // x goes from 4 to 24 and back to 14, giving 20 and -10: a delta counts from the previous
    // move, not from the press, which would make the second one 10. The changes in y run across
    // the axis and are left out.
    send(QEvent::MouseMove, QPointF(24, 60), Qt::LeftButton);
    send(QEvent::MouseMove, QPointF(14, 90), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPointF(14, 90), Qt::NoButton);
    EXPECT_EQ(deltas, QList<double>({20, -10}));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(divider->isDragging());
    EXPECT_EQ(divider->cursor().shape(), Qt::SizeHorCursor);
}

TEST_F(StreamIndicatorsTest, AResizeDividerHiddenMidDragEndsTheDragOnce)
{
    auto *divider = place(new StreamResizeDivider(scope, Qt::Horizontal, [](const LumoraTheme &) { return QColor(); }),
                          QRect(0, 100, 400, 8));
    int ends = 0;
    divider->onDragEnd = [&ends] { ++ends; };
    // A widget hidden while pressed may not see the release, so hiding has to finish the drag. The
    // later endDrag() finds none running and must not report the end a second time.
    divider->beginDrag();
    divider->hide();
    EXPECT_FALSE(divider->isDragging());
    divider->endDrag();
    EXPECT_EQ(ends, 1);
}

// The colour an avatar paints at a point over black.
QColor streamAvatarPixelOverBlack(QWidget *avatar, QPoint at)
{
    QImage image(avatar->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    // Leaving out DrawWindowBackground keeps the black fill under the avatar, so its translucent
    // paint blends with a known colour.
    avatar->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixelColor(at);
}

// Blends through the same image format and black fill as the avatar's picture, so both sides of a
// comparison round alike.
QColor streamColourOverBlack(const QColor &colour)
{
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 1, 1), colour);
    painter.end();
    return image.pixelColor(0, 0);
}

TEST_F(StreamIndicatorsTest, AnAvatarWearsItsPlatformColourOrTheNeutralSurface)
{
    auto *viewer = place(new StreamUserAvatar(scope, &images, QString(), QStringLiteral("nova"),
                                              StreamAvatarTone::of(StreamPlatform::tiktok), 32),
                         QRect(0, 0, 32, 32));
    auto *requester = place(new StreamUserAvatar(scope, nullptr, QStringLiteral("https://example.test/a.png"),
                                                 QStringLiteral("nova"), StreamAvatarTone::neutral(), 32),
                            QRect(40, 0, 32, 32));
    EXPECT_EQ(viewer->initial(), QStringLiteral("N"));
    EXPECT_EQ(requester->picture(), nullptr) << "without an image loader only the initial shows";
    // Left of the initial, inside the circle, only the disc shows.
    const QPoint disc(6, 16);
    // The point lies 10 left of the centre (16, 16) of a circle of radius 16. A platform tone is
    // the platform's colour at 0.12 opacity, the neutral tone is the palette's pressed surface.
    EXPECT_EQ(streamAvatarPixelOverBlack(viewer, disc),
              streamColourOverBlack(streamWithAlpha(streamPlatformColor(StreamPlatform::tiktok), 0.12)));
    EXPECT_EQ(streamAvatarPixelOverBlack(requester, disc),
              streamColourOverBlack(LumoraWorkspacePalette::resolve(scope.theme()).pressedSurface));
}

} // namespace
