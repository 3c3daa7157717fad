#include "app/presentation/home/home_screen.h"
#include "app/presentation/root_gate.h"
#include "features/settings/presentation/settings_section.h"
#include "shell_fixture.h"
#include "support/fake_desktop_core.h"
#include "support/untranslated_texts.h"

#include <map>

// Every text the streamer reads goes through the translation tables: with
// the interface in Russian, the pages the account's core builds here (the
// stream workspace and every settings section) show no English word. The
// connections page is scanned with its own fixture (connection cards tests).

namespace {

class UntranslatedTextScanTest : public ShellTest {
protected:
    void SetUp() override
    {
        makeUpdates();
        restoreSignedIn();
        gate = std::make_unique<RootGate>(
            context, auth, window, *updates,
            [this](AuthController &, QString) -> QCoro::Task<std::unique_ptr<DesktopCoreFacade>> {
                auto core = std::make_unique<FakeDesktopCore>();
                // The real core words its hotkey rows in the interface language.
                core->translator = &localization;
                co_return std::unique_ptr<DesktopCoreFacade>(std::move(core));
            },
            [] { return QStringLiteral("ru"); });
        gate->resize(1280, 720);
        gate->show();
        ASSERT_TRUE(waitUntil([&] { return gate->home() && gate->home()->core(); }));
        ASSERT_TRUE(localization.setLanguage(QStringLiteral("ru")));
        settle();
    }

    // Adds the English-looking texts of what the gate shows now, by page.
    void scan(const QString &page)
    {
        settle();
        const QStringList texts = shownTexts(gate.get());
        // The scan must see the page, not an empty frame.
        EXPECT_GE(texts.size(), 5) << page.toStdString() << " shows almost no text";
        for (const QString &text : texts) {
            const QStringList words = englishWordsIn(text);
            if (!words.isEmpty())
                faults[text] = page + QStringLiteral(": \"") + text.simplified().left(140) + QStringLiteral("\" (")
                               + words.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
    }

    std::unique_ptr<RootGate> gate;
    std::map<QString, QString> faults;
};

TEST(UntranslatedTextScan, TheScanFindsEnglishWordsAndLetsNamesAndDataPass)
{
    struct Row {
        const char *text;
        QStringList words;
    };
    const Row rows[] = {
        {"Not linked", {QStringLiteral("Not"), QStringLiteral("linked")}},
        {"Every 20 messages", {QStringLiteral("Every"), QStringLiteral("messages")}},
        {"Подключить Kick", {}},
        {"Стрим в эфире · YouTube", {}},
        {"lumora.example/ada", {}},
        {"Переменные: {name}  {message}  {platform}", {}},
        {"Bad state: Не найдено", {QStringLiteral("Bad"), QStringLiteral("state")}},
        {"TikTok LIVE", {}},
        {"Alt + Shift + N", {}},
        {"ui.toggleTTS_a2fabf", {QStringLiteral("ui.toggleTTS_a2fabf")}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(englishWordsIn(QString::fromUtf8(row.text)), row.words) << row.text;
}

TEST_F(UntranslatedTextScanTest, TheWorkspaceAndEverySettingsSectionShowNoEnglishInRussian)
{
    gate->home()->selectSection(HomeSection::stream);
    scan(QStringLiteral("stream"));
    for (SettingsSection section : enumValues<SettingsSection>()) {
        gate->home()->openSettings(section);
        scan(QStringLiteral("settings/") + toName(section));
    }
    QStringList report;
    for (const auto &[text, fault] : faults)
        report.append(fault);
    EXPECT_TRUE(report.isEmpty()) << report.size() << " texts bypass the translation tables:\n"
                                  << report.join(QLatin1Char('\n')).toStdString();
}

// The core words its status line (with its connectors' errors) in English,
// as the log keeps it; the streamer reads it in their language on the
// workspace's toast. The connection cards' errors are scanned with the
// connections page.
TEST_F(UntranslatedTextScanTest, TheCoresStatusLineReachesTheStreamerInRussian)
{
    auto *core = dynamic_cast<FakeDesktopCore *>(gate->home()->core());
    ASSERT_NE(core, nullptr);
    const QString statusTexts[] = {
        QStringLiteral("Start or connect to a live stream before adding a marker."),
        QStringLiteral("YouTube: YouTube live chat transport closed unexpectedly."),
        QStringLiteral("YouTube: YouTube live chat transport failed: Not found"),
        QStringLiteral("Could not start a new session: Service Unavailable"),
        QStringLiteral("A song request link could not be added: Service Unavailable"),
        QStringLiteral("Connect Gemini in TTS settings before enabling chat speech."),
        QStringLiteral("Standard TTS is temporarily unavailable. Please try again later."),
        QStringLiteral("YouTube is temporarily unavailable (503). Lumora will retry the live chat connection. "
                       "Automatic reconnect attempts were exhausted."),
    };
    for (const QString &status : statusTexts) {
        core->status = status;
        core->notify();
        settle();
        ASSERT_FALSE(toasts.entries().isEmpty()) << status.toStdString();
        const QString shown = toasts.entries().last().message;
        EXPECT_EQ(englishWordsIn(shown), QStringList()) << status.toStdString() << " shows as " << shown.toStdString();
        EXPECT_FALSE(core->status) << "the toast took the status line";
    }
}

} // namespace
