/*
 * Drives PaintActivityLog with real widgets and a virtual clock, so frames come from
 * processEvents() and timed writes from advance(1s). The tests read counts through framesOf() and
 * paintsOf() and compare them with the JSON file in a temporary folder. How often a window is
 * painted when first shown is only bounded from below, so those counts become a baseline and the
 * later checks are exact differences from it.
 */
#include "app/windowing/paint_activity_log.h"

#include "core/common/json.h"
#include "support/virtual_clock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(PaintActivityLog, CountsEachWindowsFramesAndEachKindOfWidgetsPaintsAndWritesTheTotalsEverySecond)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("paints.json"));
    VirtualClock clock;
    PaintActivityLog log(path, clock, PaintActivityLog::Counting::FramesAndPaints);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Measured"));
    auto *layout = new QVBoxLayout(&window);
    auto *first = new QLabel(QStringLiteral("one"));
    auto *second = new QLabel(QStringLiteral("two"));
    layout->addWidget(first);
    layout->addWidget(second);
    window.resize(200, 100);
    window.show();
    QApplication::processEvents();
    // Showing may take more than one frame, so the counts so far are kept as the baseline. If
    // framesShown is 1 here, the text change below must bring it to exactly 2.
    const int framesShown = log.framesOf(QStringLiteral("Measured"));
    const int labelPaintsShown = log.paintsOf(QStringLiteral("QLabel"));
    EXPECT_GE(framesShown, 1);
    EXPECT_GE(labelPaintsShown, 2);

    // A change to one label must cost one window frame and one QLabel paint. If its sibling were
    // painted again too, the paint count would rise by 2.
    first->setText(QStringLiteral("changed"));
    QApplication::processEvents();
    EXPECT_EQ(log.framesOf(QStringLiteral("Measured")), framesShown + 1);
    EXPECT_EQ(log.paintsOf(QStringLiteral("QLabel")), labelPaintsShown + 1);

    EXPECT_FALSE(QFile::exists(path)) << "nothing is written before the first second";
    clock.advance(1s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json written = Json::parse(file.readAll().toStdString());
    EXPECT_EQ(written["frames"]["Measured"].get<int>(), framesShown + 1);
    EXPECT_EQ(written["paints"]["QLabel"].get<int>(), labelPaintsShown + 1);
    // open() fails on a file that is already open, so it is closed here to let the same object
    // read the next version.
    file.close();

    // Each second replaces the totals whole; no partial file stays behind.
    second->setText(QStringLiteral("changed too"));
    QApplication::processEvents();
    clock.advance(1s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Baseline plus 2, one for each label changed: the totals run on across writes and don't
    // restart each second.
    EXPECT_EQ(Json::parse(file.readAll().toStdString())["paints"]["QLabel"].get<int>(), labelPaintsShown + 2);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("paints.json")});
}

TEST(PaintActivityLog, AFileThatCannotBeWrittenIsReportedAndCountingGoesOn)
{
    VirtualClock clock;
    // The folder doesn't exist, so write() has nowhere to put the file and must return false
    // instead of stopping the log.
    PaintActivityLog log(QStringLiteral("/nonexistent-folder/paints.json"), clock,
                         PaintActivityLog::Counting::FramesAndPaints);
    EXPECT_FALSE(log.write());
    QLabel label(QStringLiteral("still counted"));
    label.show();
    QApplication::processEvents();
    EXPECT_GE(log.paintsOf(QStringLiteral("QLabel")), 1);
}

TEST(PaintActivityLog, CountingFramesAloneWatchesTheWindowsIncludingOnesOpenedLater)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("paints.json"));
    QWidget first;
    first.setWindowTitle(QStringLiteral("First"));
    first.resize(120, 80);
    auto *label = new QLabel(QStringLiteral("one"), &first);
    VirtualClock clock;
    PaintActivityLog log(path, clock);

    first.show();
    QApplication::processEvents();
    const int framesShown = log.framesOf(QStringLiteral("First"));
    EXPECT_GE(framesShown, 1);
    label->setText(QStringLiteral("changed"));
    QApplication::processEvents();
    EXPECT_EQ(log.framesOf(QStringLiteral("First")), framesShown + 1);
    EXPECT_EQ(log.paintsOf(QStringLiteral("QLabel")), 0) << "paints by kind are counted only when asked";

    // A window opened after the log is watched from its next write on.
    QWidget second;
    second.setWindowTitle(QStringLiteral("Second"));
    second.resize(120, 80);
    clock.advance(1s);
    second.show();
    QApplication::processEvents();
    EXPECT_GE(log.framesOf(QStringLiteral("Second")), 1);

    // The file dates from the advance above, when First stood at framesShown + 1. The frames of
    // Second came after that write, so they are not looked for in it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json written = Json::parse(file.readAll().toStdString());
    EXPECT_EQ(written["frames"]["First"].get<int>(), framesShown + 1);
    EXPECT_TRUE(written["paints"].empty());
}
