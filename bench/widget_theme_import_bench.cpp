// Theme package import: a 20 MB package (the three theme files plus 20 MB
// of designer assets that the import reads past and never installs),
// imported ten times. Prints the time per import and the resident memory
// before, at its peak during the runs and after. It prints figures; it
// asserts nothing.

#include "features/widgets/data/imported_widget_theme_catalog.h"
#include "features/widgets/data/widget_theme_archive.h"
#include "features/widgets/domain/widget_definition_registry.h"
#include "support/await_task.h"

#include "resident_memory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int themeImportRuns = 10;

// Bytes that compress little, like the pictures of a real package.
QByteArray themeBenchAsset(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = seed;
    for (qsizetype i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = char(state >> 24);
    }
    return bytes;
}

double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const WidgetDefinitionRegistry registry = WidgetDefinitionRegistry::standard();
    ImportedWidgetThemeCatalog catalog(folder.filePath(QStringLiteral("widget_themes")), registry);

    const QString archive = folder.filePath(QStringLiteral("big-theme.zip"));
    {
        const QString manifest = QStringLiteral(R"({"formatVersion":1,"name":"Big","author":"Bench","themeApiVersion":1,)"
                                                R"("supportedWidgetTypes":["alerts"],"layoutFile":"layout.json"})");
        QByteArray css;
        while (css.size() < 120 * 1024)
            css += ".lm-alert__text { color: var(--lm-text-color, #fff); letter-spacing: 0.02em; }\n";
        QList<QPair<QString, QByteArray>> files{
            {QStringLiteral("lumora-theme.json"), manifest.toUtf8()},
            {QStringLiteral("theme.css"), css},
            {QStringLiteral("layout.json"),
             R"({"layoutApiVersion":1,"widgetType":"alerts","scopes":{"root":{"display":"grid","gap":"12px"}}})"},
        };
        for (int i = 0; i < 20; ++i)
            files.append({QStringLiteral("assets/picture-%1.png").arg(i), themeBenchAsset(1024 * 1024, quint32(i + 1))});
        writeWidgetThemeArchive(archive, files);
    }
    std::printf("package: %.1f MiB on disk\n", double(QFileInfo(archive).size()) / (1024.0 * 1024.0));

    const double before = residentMiB();
    std::vector<double> millis;
    for (int run = 0; run < themeImportRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        awaitTask(catalog.importPackage(archive));
        millis.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(millis.begin(), millis.end());
    std::printf("import: median %.2f ms, worst %.2f ms over %d runs\n", millis[millis.size() / 2], millis.back(),
                themeImportRuns);
    std::printf("memory: resident %.1f MiB before, %.1f MiB after, process peak %.1f MiB\n", before, residentMiB(),
                peakResidentMiB());
    return 0;
}
