// The module's C interface (lumora_app_module.h) over AppModuleEngine.
// Only lumora_app_module_entry leaves the module (app_module.map).

#include "app/module/lumora_app_module.h"

#include "app/module/app_module_engine.h"
#include "app/presentation/single_instance_lock.h"
#include "core/common/lumora_exception.h"
#include "ui/webview/web_engine_process.h"

#include <QByteArray>
#include <QStringList>
#include <QTextStream>
#include <QWidget>

#include <exception>
#include <vector>

struct LumoraAppEngine {
    AppModuleEngine engine;
    QByteArray error; // engineError's text, kept for the caller

    LumoraAppEngine(QWidget *window, QStringList arguments) : engine(window, std::move(arguments)) {}
};

namespace {

QStringList appModuleArguments(const LumoraUtf8List *list)
{
    QStringList arguments;
    if (!list || !list->items)
        return arguments;
    for (size_t i = 0; i < list->count; ++i)
        arguments.append(list->items[i] ? QString::fromUtf8(list->items[i]) : QString());
    return arguments;
}

void appModulePrepareProcess() { WebEngineProcess::prepare(); }

int appModuleOfferToRunningInstance(const LumoraUtf8List *list)
{
    // The lock is claimed only to learn whether another instance holds it:
    // this process claims it again when its application starts (and hands
    // over then, should another launch have won the race meanwhile).
    try {
        SingleInstanceLock lock(QStringLiteral("lumora_desk"), SingleInstanceLock::defaultDirectory());
        if (lock.claim(appModuleArguments(list)) == SingleInstanceLock::Claim::handedOver) {
            // Said once on the terminal, so a launch from a shell does not
            // look as if it did nothing.
            QTextStream(stdout) << SingleInstanceLock::handedOverNotice() << Qt::endl;
            return 1;
        }
        lock.release();
    } catch (const std::exception &) {
        // The application's own claim reports what went wrong.
    }
    return 0;
}

LumoraAppEngine *appModuleCreateEngine(LumoraHostWindow *window, const LumoraUtf8List *arguments)
{
    if (!window)
        return nullptr;
    try {
        return new LumoraAppEngine(static_cast<QWidget *>(window), appModuleArguments(arguments));
    } catch (...) {
        return nullptr;
    }
}

int appModuleRegisterService(LumoraAppEngine *engine, const char *serviceName)
{
    if (!engine || !serviceName)
        return -1;
    return engine->engine.registerService(QString::fromUtf8(serviceName)) ? 0 : -1;
}

void appModuleSetWindowCreatedCallback(LumoraAppEngine *engine, LumoraWindowCreatedCallback callback, void *host)
{
    if (!engine)
        return;
    if (!callback) {
        engine->engine.setWindowCreated({});
        return;
    }
    engine->engine.setWindowCreated([callback, host](const QStringList &arguments) -> QWidget * {
        QList<QByteArray> encoded;
        std::vector<const char *> items;
        for (const QString &argument : arguments)
            encoded.append(argument.toUtf8());
        for (const QByteArray &item : encoded)
            items.push_back(item.constData());
        const LumoraUtf8List list{items.data(), items.size()};
        return static_cast<QWidget *>(callback(host, &list));
    });
}

int appModuleRunEngine(LumoraAppEngine *engine)
{
    if (!engine)
        return -1;
    try {
        return engine->engine.run() ? 0 : -1;
    } catch (const std::exception &error) {
        engine->error = exceptionText(error).toUtf8();
        return -1;
    }
}

const char *appModuleEngineError(const LumoraAppEngine *engine)
{
    if (!engine)
        return "";
    auto *writable = const_cast<LumoraAppEngine *>(engine);
    if (!engine->engine.error().isEmpty())
        writable->error = engine->engine.error().toUtf8();
    return writable->error.constData();
}

void appModuleDestroyEngine(LumoraAppEngine *engine) { delete engine; }

const LumoraAppModule appModuleTable{
    LUMORA_APP_MODULE_ABI_VERSION, &appModulePrepareProcess, &appModuleOfferToRunningInstance,
    &appModuleCreateEngine,        &appModuleRegisterService, &appModuleSetWindowCreatedCallback,
    &appModuleRunEngine,           &appModuleEngineError,     &appModuleDestroyEngine,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const LumoraAppModule *lumora_app_module_entry(uint32_t)
{
    return &appModuleTable;
}
