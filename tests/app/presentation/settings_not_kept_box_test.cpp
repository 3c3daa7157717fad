#include "app/presentation/file_save_notices.h"

#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/localization/lumora_localization.h"

#include "support/await_task.h"
#include "support/child_test_run.h"

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Files a full disk refused.
QList<FileSaves::NotKept> refusedForRoom(const QStringList &files)
{
    QList<FileSaves::NotKept> refused;
    for (const QString &file : files)
        refused.append(FileSaves::NotKept{file, FileSaveRefusal::noSpace});
    return refused;
}

// Two settings files and a file without a setting's name of its own.
const QList<FileSaves::NotKept> notKept =
    refusedForRoom({QStringLiteral("ui_preferences.json"), QStringLiteral("compact_overlay_preferences.json"),
                    QStringLiteral("tts_audio_output_preferences.json"), QStringLiteral("extra_state.json")});

// The warning at exit that names the settings whose last change the disk
// refused, in each language and appearance; pictures go to
// build/artifacts/shell/settings_not_kept_<language>_<light|dark>.png.
class SettingsNotKeptBoxTest : public ::testing::TestWithParam<std::tuple<const char *, bool>> {
protected:
    SettingsNotKeptBoxTest()
    {
        loadLumoraFonts();
        texts.initialize();
    }

    QTemporaryDir folder;
    LumoraLocalization texts{folder.path(), QStringLiteral("en")};
};

TEST_P(SettingsNotKeptBoxTest, NamesTheFilesInTheStreamersLanguageAndAppearance)
{
    const auto [language, dark] = GetParam();
    const QString english = texts.text(QStringLiteral("ui.settingsNotKeptAtExit"), {{QStringLiteral("files"), {}}});
    ASSERT_TRUE(texts.setLanguage(QString::fromLatin1(language)) || QByteArray(language) == "en");
    const QColor accent(0xA7, 0x8B, 0xFA);
    const LumoraTheme theme = dark ? LumoraTheme::dark(accent) : LumoraTheme::light(accent);

    const std::unique_ptr<QMessageBox> box = settingsNotKeptBox(texts, notKept, theme);
    EXPECT_EQ(box->windowTitle(), texts.text(QStringLiteral("ui.settingsNotKeptAtExitTitle")));
    // The settings by their names, in the language's list words; a file
    // without a name by its file name.
    const QString names = texts.locale().createSeparatedList(
        {texts.text(QStringLiteral("ui.appearance_41def7")), texts.text(QStringLiteral("ui.compactStreamOverlay_e4e482")),
         texts.text(QStringLiteral("ui.settingsNameSpeechVolume")), QStringLiteral("extra_state.json")});
    EXPECT_TRUE(box->text().contains(names)) << box->text().toStdString();
    EXPECT_FALSE(box->text().contains(QStringLiteral("ui_preferences.json"))) << box->text().toStdString();
    if (QByteArray(language) == "en") {
        EXPECT_EQ(box->buttons().value(0) ? box->buttons().first()->text() : QString(), QStringLiteral("OK"));
        EXPECT_TRUE(box->text().contains(
            QStringLiteral("Appearance, Compact stream overlay, Speech volume and extra_state.json.")))
            << box->text().toStdString();
    }
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().first()->text(), texts.text(QStringLiteral("ui.ok_9ce3bd")));
    if (QByteArray(language) != "en") {
        EXPECT_FALSE(box->text().startsWith(english.left(20))) << "the sentence is translated";
        EXPECT_FALSE(box->text().contains(QStringLiteral("Appearance"))) << "the names are translated";
    }
    // Each reason the disk gave is its own sentence, naming only its files:
    // no room first, then no permission, then any other.
    const std::unique_ptr<QMessageBox> mixed = settingsNotKeptBox(
        texts,
        {{QStringLiteral("compact_overlay_preferences.json"), FileSaveRefusal::notPermitted},
         {QStringLiteral("extra_state.json"), FileSaveRefusal::other},
         {QStringLiteral("ui_preferences.json"), FileSaveRefusal::noSpace},
         {QStringLiteral("tts_audio_output_preferences.json"), FileSaveRefusal::notPermitted}},
        theme);
    const auto sentence = [&](const char *key, const QString &settings) {
        return texts.text(QString::fromLatin1(key), {{QStringLiteral("files"), settings}});
    };
    EXPECT_EQ(mixed->text(),
              sentence("ui.settingsNotKeptAtExit", texts.text(QStringLiteral("ui.appearance_41def7"))) +
                  QStringLiteral("\n\n") +
                  sentence("ui.settingsNotKeptNoPermission_4b9e21",
                           texts.locale().createSeparatedList(
                               {texts.text(QStringLiteral("ui.compactStreamOverlay_e4e482")),
                                texts.text(QStringLiteral("ui.settingsNameSpeechVolume"))})) +
                  QStringLiteral("\n\n") + sentence("ui.settingsNotKeptNotWritten_c2d815", QStringLiteral("extra_state.json")));
    // The names are data: a name that looks like a placeholder stays as it is.
    const std::unique_ptr<QMessageBox> odd = settingsNotKeptBox(texts, refusedForRoom({QStringLiteral("{files}.json")}), theme);
    EXPECT_TRUE(odd->text().contains(QStringLiteral("{files}.json")));
    EXPECT_EQ(box->palette().color(QPalette::Window), theme.colorScheme().surfaceContainerLow);
    EXPECT_EQ(box->palette().color(QPalette::WindowText), theme.colorScheme().onSurface);

    box->show();
    QCoreApplication::processEvents();
    // Nothing of the sentence is cut: its label has the height its width needs.
    for (QLabel *label : box->findChildren<QLabel *>()) {
        if (label->text() == box->text()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << language;
        }
    }
    const QImage shot = box->grab().toImage();
    QImage canvas(1280, 720, QImage::Format_ARGB32);
    canvas.fill(theme.colorScheme().surfaceContainerHighest);
    {
        // The box over the window's background, with the edge its frame draws.
        QPainter painter(&canvas);
        const QPoint at((canvas.width() - shot.width()) / 2, (canvas.height() - shot.height()) / 2);
        painter.drawImage(at, shot);
        painter.setPen(theme.colorScheme().outline);
        painter.drawRect(QRect(at, shot.size()).adjusted(-1, -1, 0, 0));
    }
    const QString output = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/shell");
    QDir().mkpath(output);
    const QString file = QStringLiteral("%1/settings_not_kept_%2_%3.png")
                             .arg(output, QLatin1String(language), QLatin1String(dark ? "dark" : "light"));
    ASSERT_TRUE(canvas.save(file)) << file.toStdString();
    box->hide();
}

INSTANTIATE_TEST_SUITE_P(Languages, SettingsNotKeptBoxTest,
                         ::testing::Combine(::testing::Values("en", "ru", "ja"), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<const char *, bool>> &row) {
                             return std::string(std::get<0>(row.param)) + (std::get<1>(row.param) ? "_dark" : "_light");
                         });

// On the way out the program may already be quitting (the quit asked for
// before the warning): the warning still shows and waits for the answer. In
// a fresh process, as a quit cannot be taken back in this one.
TEST(SettingsNotKeptAnswerTest, WaitsForTheAnswerWhenTheProgramIsAlreadyQuitting)
{
    if (!runsAsThisTestsChild())
        return expectThisTestPassesInAChild();
    QTemporaryDir folder;
    LumoraLocalization texts(folder.path(), QStringLiteral("en"));
    texts.initialize();
    const std::unique_ptr<QMessageBox> box =
        settingsNotKeptBox(texts, refusedForRoom({QStringLiteral("ui_preferences.json")}),
                           LumoraTheme::light(QColor(0xA7, 0x8B, 0xFA)));
    ASSERT_EQ(box->buttons().size(), 1);
    QAbstractButton *answer = box->buttons().first();
    QCoreApplication::exit(0);
    bool shownWhenAnswered = false;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            shownWhenAnswered = box->isVisible();
            QTest::mouseClick(answer, Qt::LeftButton);
        },
        Qt::QueuedConnection);
    waitForAnswer(*box);
    EXPECT_TRUE(shownWhenAnswered) << "the box went before the streamer answered";
    EXPECT_EQ(box->clickedButton(), answer);
    EXPECT_FALSE(box->isVisible());
}

} // namespace
