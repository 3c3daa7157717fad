/*
 * Feeds a timeline panel a steady stream of chat on the virtual clock and checks after every frame
 * that visible rows are not cut off. frame() adds the messages due and advances the clock,
 * shownRows() measures the widgets in the list's viewport, and capture() saves a picture. Once the
 * stream stops, the test lets the animations run out and checks the resting position of the newest
 * row and the panel's clip. It runs once per theme.
 */
#include "ui/design_system/controls/lumora_workspace_panel.h"
#include "core/events/domain/chat/chat_message_fragment.h"
#include "features/stream/presentation/stream_timeline_panel.h"
#include "stream_ui_fixture.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// Chat pouring in at 200 messages a second, frame by frame on the virtual
// clock, in the light and the dark theme: the rows on screen stay whole
// (only the newest may still be opening at the bottom edge), and a picture
// taken mid-flow shows them.
class StreamChatFlowTest : public StreamUiTest, public ::testing::WithParamInterface<bool> {
protected:
    // Pictures go to a "stream" folder below TEST_ARTIFACTS, or below the temporary directory if
    // that variable is unset. The folder is created here because saving an image does not create
    // it.
    void SetUp() override
    {
        const QColor accent(0xA7, 0x8B, 0xFA);
        scope.setTheme(GetParam() ? LumoraTheme::dark(accent) : LumoraTheme::light(accent));
        // The rows' entry runs as in the program; only the theme jumps.
        directory = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/stream");
        QDir().mkpath(directory);
    }

    // The content depends only on the number, so runs are repeatable. Text and platform share the
    // remainder by 4: message 5 gets the long second text, Twitch and viewer_5. The mix of short
    // and long texts gives rows of different heights.
    static UnifiedEvent message(qint64 sequence)
    {
        static const QStringList texts{
            QStringLiteral("gg"),
            QStringLiteral("that was a clean play, how did you even see him coming around the corner"),
            QStringLiteral("hello from the other stream!"),
            QStringLiteral("can you play the song from yesterday again? it was stuck in my head all day long, "
                           "please please please"),
        };
        static const StreamPlatform platforms[] = {StreamPlatform::youtube, StreamPlatform::twitch,
                                                   StreamPlatform::tiktok, StreamPlatform::kick};
        return stream_events::event(
            sequence, UnifiedEventType::chatMessage,
            std::make_shared<ChatMessagePayload>(QStringLiteral("%1 · %2").arg(sequence).arg(texts[sequence % 4])),
            stream_events::viewer(platforms[sequence % 4], QStringLiteral("u%1").arg(sequence % 9),
                                  QStringLiteral("viewer_%1").arg(sequence % 9)));
    }

    // One frame of 16 ms: the messages due, each a notification, then the
    // list's own frame on the clock.
    void frame(double &owed)
    {
        // Each frame is due 200 * 0.016 = 3.2 messages. Three are sent and the remaining 0.2 stays
        // in `owed`, which makes a fourth message due about every fifth frame. The caller must
        // keep `owed` between frames or the rate drops to three per frame.
        for (owed += 200 * 0.016; owed >= 1; owed -= 1) {
            live.append(message(next++));
            // Bounds the list by dropping the oldest. Forty frames add about 128 messages to the
            // first 40, so this test stays below the limit.
            if (live.size() > 300)
                live.removeFirst();
            facade.liveEvents = live;
            facade.notify();
            // Handles each notification before the next message, so the panel meets several
            // separate updates within one frame.
            QCoreApplication::processEvents();
        }
        clock.advance(16ms);
    }

    struct Shown {
        int rows = 0;
        int cut = 0;
    };
    // A row sits inside a host widget that is a direct child of the viewport. While a row opens or
    // closes, the host is shorter than the row: a host of 20 pixels around a row of 36 counts as
    // cut. Hosts that are hidden, empty or outside the viewport are passed over.
    Shown shownRows() const
    {
        Shown shown;
        QWidget *viewport = timeline->list()->viewport();
        for (QWidget *host : viewport->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!host->isVisibleTo(viewport) || host->height() <= 0
                || !QRect(QPoint(0, 0), viewport->size()).intersects(host->geometry()))
                continue;
            const auto children = host->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
            if (children.isEmpty())
                continue;
            ++shown.rows;
            if (host->height() < children.first()->height())
                ++shown.cut;
        }
        return shown;
    }

    void capture(const QString &name)
    {
        // Twice the pixels with a device pixel ratio of 2 keeps the drawing in widget coordinates:
        // a root of 520 by 760 gives a picture of 1040 by 1520.
        QImage image(root->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(scope.theme().scaffoldBackground());
        QPainter painter(&image);
        root->render(&painter);
        // Painting has to be finished before the image is saved.
        painter.end();
        const QString file = QStringLiteral("%1/%2_%3.png").arg(directory, name, GetParam() ? "dark" : "light");
        ASSERT_TRUE(image.save(file)) << file.toStdString();
    }

    QString directory;
    QList<UnifiedEvent> live;
    // The number of the next message to append, so the newest one in the list is `next - 1`.
    qint64 next = 1;
    QWidget *root = nullptr;
    StreamTimelinePanel *timeline = nullptr;
};

TEST_P(StreamChatFlowTest, AtTwoHundredMessagesASecondTheRowsOnScreenAreWholeAndAllEndWhole)
{
    // Starting with 40 messages fills the viewport, so the flow pushes rows through a full list
    // from the first frame.
    for (; next <= 40; ++next)
        live.append(message(next));
    facade.liveEvents = live;
    root = new QWidget;
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(16, 16, 16, 16);
    timeline = new StreamTimelinePanel(context, {});
    LumoraWorkspacePanel::Options frameOptions;
    frameOptions.padding = QMarginsF();
    column->addWidget(new LumoraWorkspacePanel(scope, timeline, frameOptions), 1);
    place(root, QRect(0, 0, 520, 760));
    // Lets whatever the first fill started run out, so the frames below measure only the flow.
    clock.advance(400ms);

    double owed = 0;
    int maxAnimations = 0;
    for (int i = 0; i < 40; ++i) { // 640 ms of chat
        frame(owed);
        maxAnimations = std::max(maxAnimations, timeline->list()->model().animationCount());
        const Shown shown = shownRows();
        // Without a minimum number of rows, an empty list would pass the check for cut rows.
        ASSERT_GT(shown.rows, 4) << "frame " << i;
        ASSERT_LE(shown.cut, 1) << "frame " << i;
    }
    // Integer division gives 16, so the bound is 2 * 17 = 34. Separate animations for each of the
    // three or four messages in a frame would go well beyond it.
    EXPECT_LE(maxAnimations, 2 * (260 / 16 + 1)); // one per frame entering, one leaving
    capture(QStringLiteral("chat_flowing"));

    clock.advance(400ms);
    settle();
    EXPECT_FALSE(timeline->list()->model().isAnimating());
    EXPECT_EQ(shownRows().cut, 0);
    QWidget *newest = timeline->list()->rowForKey(QStringLiteral("event:event-%1").arg(next - 1));
    ASSERT_NE(newest, nullptr);
    // The parent is the row's host, so equal heights mean the row has opened completely.
    EXPECT_EQ(newest->parentWidget()->height(), newest->height());
    // The row's bottom edge plus the list's bottom padding must meet the viewport's lower edge,
    // which shows that the list still follows the newest message.
    EXPECT_EQ(newest->mapTo(timeline->list()->viewport(), QPoint(0, newest->height())).y() +
                  timeline->list()->padding().bottom(),
              timeline->list()->viewport()->height());
    capture(QStringLiteral("chat_after_flow"));

    // The list moves its pixels as rows enter: all of them lie inside the
    // panel's rounded clip, or the panel's corner would move with them.
    const QWidget *viewport = timeline->list()->viewport();
    const QWidget *clipped = timeline->parentWidget();
    ASSERT_FALSE(clipped->mask().isEmpty());
    const QRect moving(viewport->mapTo(clipped, QPoint(0, 0)), viewport->size());
    // The intersection equals the rectangle only if no pixel of the viewport falls outside the
    // mask, rounded corners included.
    EXPECT_EQ(clipped->mask().intersected(moving), QRegion(moving));
    delete root;
}

// The name generator labels the two runs "light" and "dark", the same words that end the picture
// names.
INSTANTIATE_TEST_SUITE_P(Themes, StreamChatFlowTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &param) { return param.param ? "dark" : "light"; });

} // namespace
