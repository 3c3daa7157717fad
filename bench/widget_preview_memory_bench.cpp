// The widget detail page's memory: the memory of the program (this process
// and the web engine's helper processes) with the section's list shown, with
// a detail page open whose live preview runs the renderer page of the fake
// widget web site, and 1 s and 5 s after the page closed (its page and
// renderer process gone, memory trimmed once the engine settled), twice;
// then where this process's memory grew. It prints figures; it asserts
// nothing.

#include "core/common/clock.h"
#include "features/widgets/data/hosted_widget_renderer_asset_provider.h"
#include "features/widgets/domain/widget_theme_config.h"
#include "features/widgets/presentation/widgets/web_engine_widget_preview_view.h"
#include "features/widgets/presentation/widgets/widget_detail_host.h"
#include "features/widgets/presentation/widgets_screen.h"
#include "support/await_task.h"
#include "support/fake_widget_web_site.h"
#include "support/virtual_clock.h"
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/localization/translator.h"
#include "ui/webview/web_engine_memory_trim.h"
#include "ui/webview/webview_environment_bootstrap.h"
#include "widget_studio_fakes.h"

#include "program_memory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

class BenchKeyTexts final : public Translator {
public:
    // Every text is its own key, so the screen needs no locale files and looks the same on each
    // run. Overriding this one function hides the base class's other overloads of the name, which
    // the using declaration brings back.
    QString text(const QString &key) const override { return key; }
    using Translator::text;
};

// Waits in real time, which the engine's separate processes need; the virtual clock has no effect
// on them. The timeout is one second longer than the wait, so it is normally the condition that
// ends it.
void runFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    waitUntil([&timer, milliseconds] { return timer.elapsed() >= milliseconds; }, milliseconds + 1000);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt WebEngine needs parts of its setup, such as shared OpenGL contexts, before the
    // application object exists, so this call has to stay above it.
    WebviewEnvironmentBootstrap::prepareProcess();
    QApplication app(argc, argv);
    installLumoraFonts();
    QTemporaryDir storage;
    // The engine's storage goes to a temporary folder. It is set before ensureReady brings the
    // engine up.
    WebviewEnvironmentBootstrap::setStorageDirectory(storage.path());
    // As in the program: memory is trimmed once a closed view is gone
    // and the engine has settled.
    SystemClock trimClock;
    // The trimmer keeps a pointer to this local clock, which is why the pointer is cleared again
    // at the end of main.
    WebviewEnvironmentBootstrap::memoryTrim().setClock(&trimClock);
    awaitTask(WebviewEnvironmentBootstrap::ensureReady(), 120'000);
    // A machine without a usable engine is no failure of the bench: it says so and exits with 0.
    if (!WebviewEnvironmentBootstrap::profile()) {
        std::printf("widget preview memory: the web engine cannot start here\n");
        return 0;
    }

    // Used by the theme, the toasts, the asset provider and the studio context. Nothing in main
    // advances it, so what they schedule on it does not come due during the measurements.
    VirtualClock clock;
    BenchKeyTexts texts;
    LumoraThemeScope theme(clock, texts, LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA)));
    // With animations off, no running effect changes the memory between two readings.
    theme.setAnimationsEnabled(false);
    LumoraToastController toasts(clock);
    ScriptedStudioDialogs dialogs;
    FakeWidgetWebSite site;
    HostedWidgetRendererAssetProvider assets(site.bootstrapAddress(), [](const QString &) {}, clock);
    FakeWidgetStudioFacade facade;
    // The renderer page is fetched once, before the screen exists, and handed to the facade. Its
    // loading is therefore part of the starting figure and not of the growth after opening a page.
    facade.previewPage = awaitTask(assets.pageFor(QStringLiteral("chat"), WidgetThemeConfig()), 30'000);
    facade.add(QStringLiteral("chat-1"), QStringLiteral("chat"), QStringLiteral("Main chat"));

    // The preview gets the real engine through ensureReady and a factory of real web views, while
    // the dialogs are scripted. Only a real view starts the helper processes whose memory is to be
    // measured.
    WidgetStudioContext context{theme,
                                texts,
                                toasts,
                                clock,
                                dialogs,
                                [](const QString &) {},
                                WidgetPreviewWebViews{&WebviewEnvironmentBootstrap::ensureReady,
                                                      [] { return std::make_unique<WebEngineWidgetPreviewView>(); }},
                                [](const QString &) {},
                                nullptr,
                                nullptr};
    WidgetsScreen screen(context, facade);
    screen.resize(1280, 860);
    screen.show();
    // Two seconds for the first layout and paint, so the starting figures belong to a screen at
    // rest. Every later percentage is relative to them.
    runFor(2000);
    const ProgramMemory list = ProgramMemory::measure();
    const ProcessMappings listMappings = ProcessMappings::measure();

    std::printf("widget preview memory, MiB (this process and the web engine's processes)\n");
    std::printf("  %-32s %8s %8s %8s %10s %8s\n", "", "PSS", "private", "RSS", "processes", "own PSS");
    const auto print = [&list](const QString &when, const ProgramMemory &memory) {
        std::printf("  %-32s %8.1f %8.1f %8.1f %10d %8.1f", qPrintable(when), memory.proportional,
                    memory.privateMemory, memory.resident, memory.processes, memory.ownProportional);
        // The comparison is by address and works because the list is captured by reference: the
        // call that prints the list itself gets no percentage. For others, 230 MiB against 200 MiB
        // in the list prints +15 %.
        if (&memory != &list)
            std::printf("   PSS %+.0f %%", 100.0 * (memory.proportional - list.proportional) / list.proportional);
        std::printf("\n");
    };
    print(QStringLiteral("list shown"), list);
    // Twice: what the first opening leaves for good (the engine's state for
    // the process, the window's composition) shows apart from what every
    // opening leaves.
    ProcessMappings openMappings;
    ProcessMappings closedMappings;
    QList<ProgramMemory> settled;
    for (int round = 1; round <= 2; ++round) {
        screen.openDetail(QStringLiteral("chat-1"));
        // A preview that is not ready within 120 s does not end the run. It is measured all the
        // same and the row is labelled "not ready", so its figures can be set aside.
        const bool ready = waitUntil(
            [&facade] {
                return facade.lastPreview && facade.lastPreview->state() == WidgetPreviewSessionPort::State::ready;
            },
            120'000);
        runFor(3000);
        const ProgramMemory open = ProgramMemory::measure();
        // Overwritten in each round, as are the mappings after closing, so the changes printed at
        // the end describe the second round.
        openMappings = ProcessMappings::measure();
        print(QStringLiteral("%1: page open, preview %2")
                  .arg(round)
                  .arg(ready ? QStringLiteral("ready") : QStringLiteral("not ready")),
              open);

        // The close is awaited before the waiting time starts, so "1 s after closing" counts from
        // the finished close and not from the request.
        awaitTask(screen.detailHost()->close(), 30'000);
        runFor(1000);
        print(QStringLiteral("%1: 1 s after closing").arg(round), ProgramMemory::measure());
        // Another 4 s on top of the 1 s above gives the reading after 5 s.
        runFor(4000);
        // One entry per round. The summary below reads entries 0 and 1, so the loop must run at
        // least twice.
        settled.append(ProgramMemory::measure());
        print(QStringLiteral("%1: 5 s after closing").arg(round), settled.last());
        closedMappings = ProcessMappings::measure();
    }
    std::printf("  goal: PSS within 10 %% of before a few seconds after closing\n");
    // The first figure shows what remains in total, the second what one more opening added. With
    // 200 MiB for the list, 216 after the first close and 218 after the second, it prints +9 % and
    // +0.9 %.
    std::printf("  5 s after the 2nd close: PSS %+.0f %% of the list's, %+.1f %% of 5 s after the 1st close\n",
                100.0 * (settled[1].proportional - list.proportional) / list.proportional,
                100.0 * (settled[1].proportional - settled[0].proportional) / settled[0].proportional);
    ProcessMappings::printChange("list shown -> page open", listMappings, openMappings);
    ProcessMappings::printChange("list shown -> 5 s after the last close", listMappings, closedMappings);
    // Done while the clock is still alive; it is destroyed when main returns, and the trimmer must
    // not keep its address.
    WebviewEnvironmentBootstrap::memoryTrim().setClock(nullptr);
    return 0;
}
