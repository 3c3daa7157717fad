// The widget detail page's memory: the resident memory of the program (this
// process and the web engine's helper processes) with the section's list
// shown, with a detail page open whose live preview runs the renderer page
// of the fake widget web site, and again after the page closed. It prints
// figures; it asserts nothing.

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
#include "ui/webview/webview_environment.h"
#include "widget_studio_fakes.h"

#include "resident_memory.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

class BenchKeyTexts final : public Translator {
public:
    QString text(const QString &key) const override { return key; }
    using Translator::text;
};

// The resident memory of a process in MiB, from /proc/<pid>/statm.
double processMiB(const QString &pid)
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() < 2 ? 0 : fields[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

QString parentOf(const QString &pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("PPid:"))
            return QString::fromLatin1(line.mid(5).trimmed());
    return {};
}

// This process and every process below it.
double programMiB()
{
    const QString self = QString::number(QCoreApplication::applicationPid());
    double total = residentMiB();
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        pid.toInt(&number);
        if (!number || pid == self)
            continue;
        for (QString up = parentOf(pid); !up.isEmpty() && up != QLatin1String("0") && up != QLatin1String("1"); up = parentOf(up))
            if (up == self) {
                total += processMiB(pid);
                break;
            }
    }
    return total;
}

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
    WebviewEnvironment::prepareProcess();
    QApplication app(argc, argv);
    installLumoraFonts();
    QTemporaryDir storage;
    WebviewEnvironment::setStorageDirectory(storage.path());
    awaitTask(WebviewEnvironment::ensureReady(), 120'000);
    if (!WebviewEnvironment::profile()) {
        std::printf("widget preview memory: the web engine cannot start here\n");
        return 0;
    }

    VirtualClock clock;
    LumoraThemeScope theme(clock, LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA)));
    theme.setAnimationsEnabled(false);
    BenchKeyTexts texts;
    LumoraToastController toasts(clock);
    ScriptedStudioDialogs dialogs;
    FakeWidgetWebSite site;
    HostedWidgetRendererAssetProvider assets(site.bootstrapAddress(), [](const QString &) {}, clock);
    FakeWidgetStudioFacade facade;
    facade.previewPage = awaitTask(assets.pageFor(QStringLiteral("chat"), WidgetThemeConfig()), 30'000);
    facade.add(QStringLiteral("chat-1"), QStringLiteral("chat"), QStringLiteral("Main chat"));

    WidgetStudioContext context{theme,
                                texts,
                                toasts,
                                clock,
                                dialogs,
                                [](const QString &) {},
                                WidgetPreviewWebViews{&WebviewEnvironment::ensureReady,
                                                      [] { return std::make_unique<WebEngineWidgetPreviewView>(); }},
                                [](const QString &) {},
                                nullptr,
                                nullptr};
    WidgetsScreen screen(context, facade);
    screen.resize(1280, 860);
    screen.show();
    runFor(2000);
    const double list = programMiB();

    screen.openDetail(QStringLiteral("chat-1"));
    const bool ready = waitUntil(
        [&facade] {
            return facade.lastPreview && facade.lastPreview->state() == WidgetPreviewSessionPort::State::ready;
        },
        120'000);
    runFor(3000);
    const double open = programMiB();

    awaitTask(screen.detailHost()->close(), 30'000);
    runFor(5000);
    const double closed = programMiB();

    std::printf("widget preview memory (this process and the web engine's processes)\n");
    std::printf("  list shown:                 %8.1f MiB\n", list);
    std::printf("  detail page open, preview %s: %8.1f MiB\n", ready ? "ready" : "not ready", open);
    std::printf("  detail page closed:         %8.1f MiB\n", closed);
    return 0;
}
