#include "ui/webview/web_engine_process.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QDebug>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QProcessEnvironment>

#include <utility>

#include <unistd.h>

// Qt's own hook for the process-wide shared OpenGL context (exported by
// Qt GUI; Qt WebEngine declares it the same way).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace {

QOpenGLContext *reservedContext = nullptr;
constexpr const char *xcbGlIntegration = "QT_XCB_GL_INTEGRATION";
constexpr const char *flagsVariable = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr const char *sandboxVariable = "QTWEBENGINE_DISABLE_SANDBOX";
constexpr const char *noSandboxArgument = "--no-sandbox";

bool hasArgument(const QByteArray &flags, const char *argument)
{
    const QList<QByteArray> arguments = flags.simplified().split(' ');
    return arguments.contains(QByteArray(argument));
}
bool choseXcbGlIntegration = false;

void deleteReservedContext()
{
    if (QOpenGLContext::globalShareContext() == reservedContext)
        qt_gl_set_global_share_context(nullptr);
    delete std::exchange(reservedContext, nullptr);
}

} // namespace

void WebEngineProcess::prepare()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // With the attribute (or Qt WebEngine merely loaded) the application
    // would make the shared context as it starts. A context not made yet
    // takes its place until the engine starts; Qt WebEngine, loaded later,
    // finds a shared context in place and accepts it.
    if (!QCoreApplication::instance() && !QOpenGLContext::globalShareContext() && !reservedContext) {
        reservedContext = new QOpenGLContext;
        qt_gl_set_global_share_context(reservedContext);
        qAddPostRoutine(deleteReservedContext);
    }
    // The engine's sandbox cannot run as root (containers, CI); an ordinary
    // user keeps it.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty(sandboxVariable))
        qputenv(sandboxVariable, "1");
    const QByteArray flags = qgetenv(flagsVariable);
    qputenv(flagsVariable, chromiumFlags(flags, sandboxDisabled(QProcessEnvironment::systemEnvironment(), flags)));
    if (!QCoreApplication::instance() && !qEnvironmentVariableIsSet(xcbGlIntegration) && drawsInSoftware()) {
        qputenv(xcbGlIntegration, "none");
        choseXcbGlIntegration = true;
    }
}

bool WebEngineProcess::sandboxDisabled(const QProcessEnvironment &environment, const QByteArray &flags)
{
    // Off for the engine whichever way it reads the variable: set, and not
    // to "0".
    const QString disabled = environment.value(QString::fromLatin1(sandboxVariable));
    return (!disabled.isEmpty() && disabled != QLatin1String("0")) || hasArgument(flags, noSandboxArgument);
}

QByteArray WebEngineProcess::chromiumFlags(QByteArray flags, bool sandboxOff)
{
    const auto add = [&flags](const char *argument) {
        if (hasArgument(flags, argument))
            return;
        if (!flags.isEmpty())
            flags += ' ';
        flags += argument;
    };
    add(autoplayArgument);
    if (sandboxOff)
        add(noZygoteArgument);
    return flags;
}

void WebEngineProcess::restoreEnvironment()
{
    if (!std::exchange(choseXcbGlIntegration, false))
        return;
    // The X11 backend reads its OpenGL choice at the first question about
    // OpenGL, not when it connects: ask one now (no OpenGL is loaded for it).
    QOpenGLContext::supportsThreadedOpenGL();
    qunsetenv(xcbGlIntegration);
}

void WebEngineProcess::makeSharedGraphicsContext()
{
    QOpenGLContext *context = QOpenGLContext::globalShareContext();
    if (!context || context->isValid() || !QGuiApplication::instance())
        return;
    context->setScreen(QGuiApplication::primaryScreen());
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create())
        qWarning().noquote() << "The web views draw without the graphics processor: no OpenGL context could be made";
}

bool WebEngineProcess::drawsInSoftware(const QProcessEnvironment &environment, const QString &devices)
{
    const QString software = environment.value(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"));
    if (!software.isEmpty() && software != QLatin1String("0") && software.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0)
        return true;
    if (environment.value(QStringLiteral("QT_QUICK_BACKEND")) == QLatin1String("software"))
        return true;
    // NVIDIA's own driver does not need a render node.
    if (QFileInfo::exists(QDir(devices).filePath(QStringLiteral("nvidiactl"))))
        return false;
    const QDir renderNodes(QDir(devices).filePath(QStringLiteral("dri")));
    return renderNodes.entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files).isEmpty();
}

bool WebEngineProcess::drawsInSoftware()
{
    return drawsInSoftware(QProcessEnvironment::systemEnvironment(), QStringLiteral("/dev"));
}
