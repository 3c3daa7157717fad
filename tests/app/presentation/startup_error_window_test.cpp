/*
 * Checks that the startup failure window shows its text literally, tags included, and that its
 * close callback runs a single time.
 */
#include "app/presentation/startup_error_window.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(StartupErrorWindowTest, ShowsTheFailureAsPlainTextAndClosingEndsOnce)
{
    int closed = 0;
    StartupErrorWindow window(QStringLiteral("Bad state: <b>keychain</b> unavailable"), [&closed] { ++closed; });
    window.show();
    auto *message = window.findChild<QLabel *>(QStringLiteral("message"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->textFormat(), Qt::PlainText) << "a failure's text is never read as markup";
    EXPECT_EQ(message->text(), QStringLiteral("Bad state: <b>keychain</b> unavailable"));
    auto *close = window.findChild<QPushButton *>();
    ASSERT_NE(close, nullptr);
    close->click();
    // The button click and this second close together must count as one ending.
    window.close();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(window.isVisible());
}
