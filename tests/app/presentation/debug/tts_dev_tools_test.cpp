/*
 * Drives the speech developer tab over an in-memory core and checks both directions of its
 * binding. Edits and clicks on the tab must reach the core's speech settings, and changes made in
 * the core must show in the tab's buttons and lines. Each step ends in settle(), which has to run
 * before the widgets are read. The fixture stores a known template with letter collapsing off, and
 * the expectations below start from those values.
 */
#include "app/presentation/debug/widgets/tts_dev_tools.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_select.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"

#include <QTest>
#include "support/fake_desktop_core.h"
#include "../shell_fixture.h"

namespace {

// The speech tab over the in-memory core.
class TtsDevToolsTest : public ShellTest {
protected:
    TtsDevToolsTest()
    {
        // The settings go into the core before the tab is built, so its first draft already equals
        // the stored template.
        core.textSettings = core.textSettings.copyWith({.templateText = QStringLiteral("{name}: {message}"),
                                                        .collapseRepeatedLetters = false});
        tab = std::make_unique<TtsDevTools>(context, core);
        tab->resize(400, 1600);
        tab->show();
        settle();
    }
    // Raises the edited signal by hand after setting the text, so the tab hears the draft as it
    // would from a typing user.
    void type(LumoraInput *input, const QString &text)
    {
        input->setText(text);
        emit input->edited(text);
        settle();
    }

    // The core is declared before the tab built on it, so the tab is destroyed first.
    FakeDesktopCore core;
    std::unique_ptr<TtsDevTools> tab;
};

TEST_F(TtsDevToolsTest, TheApplyButtonFollowsTheDraftAndABlankDraftAppliesTheDefault)
{
    EXPECT_FALSE(tab->applyButton()->isEnabled());
    type(tab->templateInput(), QStringLiteral("{name} says {message}"));
    EXPECT_TRUE(tab->applyButton()->isEnabled());
    type(tab->templateInput(), QStringLiteral("{name}: {message}"));
    EXPECT_FALSE(tab->applyButton()->isEnabled()) << "a draft equal to the stored template";

    type(tab->templateInput(), QStringLiteral("{name} says {message}"));
    tab->applyTemplate();
    EXPECT_EQ(core.ttsTemplate(), QStringLiteral("{name} says {message}"));
    EXPECT_FALSE(tab->applyButton()->isEnabled());

    // Three spaces count as blank, so the effective draft becomes the default "{name}: {message}".
    // The core still stores "{name} says {message}", so applying makes a visible change.
    type(tab->templateInput(), QStringLiteral("   "));
    EXPECT_EQ(tab->effectiveTemplateDraft(), QStringLiteral("{name}: {message}"));
    EXPECT_TRUE(tab->previewTexts().value(2).startsWith(QStringLiteral("Debug Twitch"))) << tab->previewTexts().join('|').toStdString();
    tab->applyTemplate();
    EXPECT_EQ(core.ttsTemplate(), QStringLiteral("{name}: {message}"));
}

TEST_F(TtsDevToolsTest, DependentRowsAndThePlatformOnlyControls)
{
    ASSERT_NE(tab->letterRunLimit(), nullptr);
    EXPECT_FALSE(tab->letterRunLimit()->isEnabled()) << "collapse is off";
    EXPECT_EQ(tab->letterRunLimit()->value(), core.ttsMaxRepeatedLetters()) << "it still shows the stored value";
    EXPECT_TRUE(tab->sharedChatRow()->isVisibleTo(tab.get()));
    tab->setPlatform(StreamPlatform::youtube);
    EXPECT_FALSE(tab->sharedChatRow()->isVisibleTo(tab.get()));
}

TEST_F(TtsDevToolsTest, TheQueueButtonsAndLinesFollowTheQueue)
{
    EXPECT_FALSE(tab->skipButton()->isEnabled());
    EXPECT_FALSE(tab->clearButton()->isEnabled());
    EXPECT_TRUE(tab->currentLine().isEmpty());
    const PlatformUser viewer(StreamPlatform::tiktok, QStringLiteral("u1"), QStringLiteral("Ada"));
    core.tts.items = {TtsQueueItem(QStringLiteral("i1"), QStringLiteral("e1"), 1, viewer, QStringLiteral("hi"),
                                   QStringLiteral("hi there"), core.textSettings)};
    // Filling the queue is a plain assignment to a field; the tab learns of it from this signal.
    emit core.changed();
    settle();
    EXPECT_TRUE(tab->skipButton()->isEnabled());
    EXPECT_TRUE(tab->currentLine().endsWith(QStringLiteral("[TT] hi there"))) << tab->currentLine().toStdString();
    EXPECT_TRUE(tab->nextLine().isEmpty()) << "one item: only the current line";
}

TEST_F(TtsDevToolsTest, TheSpeechSwitchReadsOnOrOffInEveryLanguageAndAClickTurnsSpeechOff)
{
    const struct {
        const char *language;
        const char *on;
    } rows[] = {{"en", "ON"}, {"ru", "ВКЛ."}, {"uk", "УВІМК."}, {"ja", "オン"}, {"ko", "켬"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.language);
        localization.setLanguage(QString::fromLatin1(row.language));
        ASSERT_EQ(localization.languageCode(), QString::fromLatin1(row.language));
        // The click that ends each row leaves speech off, so the next row has to switch it on
        // again.
        awaitTask(core.setTtsEnabled(true));
        // A new tab per language tests the labels as first built, not as retranslated.
        tab = std::make_unique<TtsDevTools>(context, core);
        tab->resize(400, 1600);
        tab->show();
        settle();
        EXPECT_EQ(tab->speechState()->text(), QString::fromUtf8(row.on));
        EXPECT_TRUE(tab->speechSwitch()->value());
        EXPECT_EQ(tab->speechSwitch()->accessibleName(), localization.text(QStringLiteral("ui.liveTTSTest_fd0867")));

        QTest::mouseClick(tab->speechSwitch(), Qt::LeftButton);
        settle();
        EXPECT_FALSE(core.ttsSnapshot().enabled);
        EXPECT_EQ(tab->speechState()->text(), localization.text(QStringLiteral("ui.off_ad5048")));
        EXPECT_FALSE(tab->speechSwitch()->value());
    }
}

} // namespace
