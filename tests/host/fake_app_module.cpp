// A stand-in for the application module: it speaks the module's C
// interface and writes every call it receives, one line each, to the file
// named by LUMORA_FAKE_MODULE_LOG, so that tests see what the program did.
// Arguments reach it as UTF-8 and are logged in hex.
//
// Launch arguments it acts on:
//   --taken               a running instance takes the launch
//   --no-main-window      the main window's application cannot be created
//   --open-overlays       the main application asks for two further windows,
//                         closes the first and ends the program with 0
//   --exit                the main application ends the program with 0

#include "app/module/lumora_app_module.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#ifndef LUMORA_FAKE_ABI_VERSION
#define LUMORA_FAKE_ABI_VERSION LUMORA_APP_MODULE_ABI_VERSION
#endif

struct LumoraAppEngine {
    QPointer<QWidget> window;
    QStringList arguments;
    LumoraWindowCreatedCallback windowCreated = nullptr;
    void *host = nullptr;
    int number = 0;
};

namespace {

// Engines are numbered from 1 within one run of the program: the module
// stays loaded across the runs of one test process.
int fakeEngineCount = 0;
int fakeLiveEngines = 0;
LumoraAppEngine *fakeMainEngine = nullptr;

void fakeLog(const QString &line)
{
    QFile file(qEnvironmentVariable("LUMORA_FAKE_MODULE_LOG"));
    if (file.fileName().isEmpty() || !file.open(QIODevice::Append))
        return;
    file.write(line.toUtf8() + '\n');
}

QStringList fakeArguments(const LumoraUtf8List *list)
{
    QStringList arguments;
    for (size_t i = 0; list && i < list->count; ++i)
        arguments.append(QString::fromUtf8(list->items[i]));
    return arguments;
}

QString fakeHex(const LumoraUtf8List *list)
{
    QStringList hex;
    for (size_t i = 0; list && i < list->count; ++i)
        hex.append(QString::fromLatin1(QByteArray(list->items[i]).toHex()));
    return hex.join(QLatin1Char(','));
}

QString fakeDescribe(const QWidget *window)
{
    const QRect geometry = window->geometry();
    return QStringLiteral("%1 %2x%3@%4,%5 %6 quitOnClose=%7")
        .arg(window->windowTitle())
        .arg(geometry.width())
        .arg(geometry.height())
        .arg(geometry.x())
        .arg(geometry.y())
        .arg(window->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"))
        .arg(window->testAttribute(Qt::WA_QuitOnClose) ? 1 : 0);
}

QWidget *fakeOpenWindow(const QStringList &arguments)
{
    if (!fakeMainEngine || !fakeMainEngine->windowCreated)
        return nullptr;
    QList<QByteArray> encoded;
    std::vector<const char *> items;
    for (const QString &argument : arguments)
        encoded.append(argument.toUtf8());
    for (const QByteArray &item : encoded)
        items.push_back(item.constData());
    const LumoraUtf8List list{items.data(), items.size()};
    return static_cast<QWidget *>(fakeMainEngine->windowCreated(fakeMainEngine->host, &list));
}

void fakePrepareProcess() { fakeLog(QStringLiteral("prepare app=%1").arg(QCoreApplication::instance() ? 1 : 0)); }

int fakeOffer(const LumoraUtf8List *arguments)
{
    fakeLog(QStringLiteral("offer ") + fakeHex(arguments));
    return fakeArguments(arguments).contains(QStringLiteral("--taken")) ? 1 : 0;
}

LumoraAppEngine *fakeCreateEngine(LumoraHostWindow *window, const LumoraUtf8List *arguments)
{
    auto *widget = static_cast<QWidget *>(window);
    fakeLog(QStringLiteral("create ") + fakeDescribe(widget) + QStringLiteral(" args=") + fakeHex(arguments));
    const QStringList list = fakeArguments(arguments);
    if (list.contains(QStringLiteral("--no-main-window")))
        return nullptr;
    if (fakeLiveEngines++ == 0)
        fakeEngineCount = 0;
    auto *engine = new LumoraAppEngine{widget, list, nullptr, nullptr, ++fakeEngineCount};
    return engine;
}

int fakeRegisterService(LumoraAppEngine *engine, const char *name)
{
    fakeLog(QStringLiteral("register %1 %2").arg(engine->number).arg(QString::fromUtf8(name)));
    return 0;
}

void fakeSetWindowCreated(LumoraAppEngine *engine, LumoraWindowCreatedCallback callback, void *host)
{
    fakeLog(QStringLiteral("callback %1").arg(engine->number));
    engine->windowCreated = callback;
    engine->host = host;
}

int fakeRunEngine(LumoraAppEngine *engine)
{
    fakeLog(QStringLiteral("run %1").arg(engine->number));
    if (engine->windowCreated) {
        fakeMainEngine = engine;
        if (engine->arguments.contains(QStringLiteral("--open-overlays"))) {
            QTimer::singleShot(0, [] {
                QWidget *first = fakeOpenWindow({QStringLiteral("1"), QStringLiteral("first")});
                QWidget *second = fakeOpenWindow({QStringLiteral("2"), QStringLiteral("second")});
                fakeLog(QStringLiteral("opened %1").arg(first && second && first != second ? 2 : 0));
                if (first)
                    first->close();
                QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            });
        } else if (engine->arguments.contains(QStringLiteral("--exit"))) {
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        }
    } else {
        // A further window's application shows its window at once.
        engine->window->show();
    }
    return 0;
}

const char *fakeEngineError(const LumoraAppEngine *) { return "fake"; }

void fakeDestroyEngine(LumoraAppEngine *engine)
{
    fakeLog(QStringLiteral("destroy %1").arg(engine->number));
    if (engine == fakeMainEngine)
        fakeMainEngine = nullptr;
    --fakeLiveEngines;
    delete engine;
}

const LumoraAppModule fakeModule{
    LUMORA_FAKE_ABI_VERSION, &fakePrepareProcess, &fakeOffer,     &fakeCreateEngine, &fakeRegisterService,
    &fakeSetWindowCreated,   &fakeRunEngine,      &fakeEngineError, &fakeDestroyEngine,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const LumoraAppModule *lumora_app_module_entry(uint32_t)
{
    return &fakeModule;
}

// For in-process tests: the main application asks for a further window.
extern "C" __attribute__((visibility("default"))) QWidget *lumora_fake_open_window(const char *const *items,
                                                                                  size_t count)
{
    QStringList arguments;
    for (size_t i = 0; i < count; ++i)
        arguments.append(QString::fromUtf8(items[i]));
    return fakeOpenWindow(arguments);
}
