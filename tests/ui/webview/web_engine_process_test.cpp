/*
 * Checks whether the web engine should draw in software and which Chromium flags it gets. Both
 * answers are worked out from values the test hands in, an environment object with a devices
 * folder or the user's flags, so the process's own environment is left alone. Each group pairs a
 * struct of inputs and expected results with one parameterized test. In the second group the
 * sandbox answer is passed on to the flags, so a wrong answer there shows in both checks.
 */
#include "ui/webview/web_engine_process.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct SoftwareDrawingCase {
    // GoogleTest takes this as the case's name, so it must be unique within the suite and hold
    // only ASCII letters, digits or underscores.
    const char *name;
    QStringList deviceNodes; // under the devices folder
    QList<QPair<QString, QString>> variables;
    bool software;
};

class WebEngineSoftwareDrawing : public ::testing::TestWithParam<SoftwareDrawingCase> {};

TEST_P(WebEngineSoftwareDrawing, FollowsTheRenderNodesAndTheUsersChoice)
{
    const SoftwareDrawingCase &c = GetParam();
    QTemporaryDir devices;
    ASSERT_TRUE(devices.isValid());
    for (const QString &node : c.deviceNodes) {
        // Opening a file for writing does not create its folder, so "dri" has to exist before
        // "dri/renderD128" can be made. Plain empty files are enough here.
        ASSERT_TRUE(QDir(devices.path()).mkpath(QFileInfo(node).path()));
        QFile file(devices.filePath(node));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QProcessEnvironment environment;
    for (const auto &[name, value] : c.variables)
        environment.insert(name, value);
    EXPECT_EQ(WebEngineProcess::drawsInSoftware(environment, devices.path()), c.software);
}

const QString renderNode = QStringLiteral("dri/renderD128");

// A render node or the "nvidiactl" node is enough for hardware drawing, while a display node such
// as "dri/card0" is not. A request for software wins even with a render node present, but
// LIBGL_ALWAYS_SOFTWARE set to "0" is no request.
INSTANTIATE_TEST_SUITE_P(
    Displays, WebEngineSoftwareDrawing,
    ::testing::Values(
        SoftwareDrawingCase{"NoGraphicsDevice", {}, {}, true},
        SoftwareDrawingCase{"OnlyADisplayNodeNoRenderNode", {QStringLiteral("dri/card0")}, {}, true},
        SoftwareDrawingCase{"ARenderNode", {renderNode}, {}, false},
        SoftwareDrawingCase{"SoftwareAskedFor", {renderNode}, {{QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1")}}, true},
        SoftwareDrawingCase{"SoftwareTurnedOff", {renderNode}, {{QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("0")}}, false},
        SoftwareDrawingCase{"QtQuickSoftwareChosen", {renderNode}, {{QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software")}}, true},
        SoftwareDrawingCase{"NvidiasOwnDriver", {QStringLiteral("nvidiactl")}, {}, false}),
    [](const ::testing::TestParamInfo<SoftwareDrawingCase> &row) { return std::string(row.param.name); });

} // namespace

namespace {

struct EngineFlagsCase {
    const char *name;
    QByteArray userFlags;
    QString sandboxVariable; // QTWEBENGINE_DISABLE_SANDBOX, unset when null
    bool sandboxOff;
    QByteArray flags;
};

class WebEngineFlags : public ::testing::TestWithParam<EngineFlagsCase> {};

TEST_P(WebEngineFlags, AddAutoplayAndDropTheZygotesOnlyWithoutTheSandbox)
{
    const EngineFlagsCase &c = GetParam();
    QProcessEnvironment environment;
    // A null string leaves the variable out, while an empty one is still inserted, so "unset" and
    // "set but empty" are tested apart.
    if (!c.sandboxVariable.isNull())
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), c.sandboxVariable);
    const bool off = WebEngineProcess::sandboxDisabled(environment, c.userFlags);
    EXPECT_EQ(off, c.sandboxOff);
    const QByteArray flags = WebEngineProcess::chromiumFlags(c.userFlags, off);
    EXPECT_EQ(flags, c.flags);
    // Prepared twice (the application and the engine's module), the same.
    EXPECT_EQ(WebEngineProcess::chromiumFlags(flags, off), c.flags);
}

// Kept as a QByteArray so that the rows can join it to other flags with +.
const QByteArray autoplay = WebEngineProcess::autoplayArgument;

// The user's flags come first, then autoplay, then --no-zygote if the sandbox is off. Switches are
// matched whole: "--no-sandbox-for-gpu" leaves the sandbox on. With "--no-zygote --no-sandbox" the
// zygote switch is already there, so only autoplay is added.
INSTANTIATE_TEST_SUITE_P(
    Sandboxes, WebEngineFlags,
    ::testing::Values(
        EngineFlagsCase{"SandboxOn", {}, {}, false, autoplay},
        EngineFlagsCase{"SandboxOnWithTheUsersFlags", "--enable-logging", {}, false, "--enable-logging " + autoplay},
        EngineFlagsCase{"SandboxOffByTheVariable", {}, QStringLiteral("1"), true, autoplay + " --no-zygote"},
        EngineFlagsCase{"VariableSetToZero", {}, QStringLiteral("0"), false, autoplay},
        EngineFlagsCase{"VariableEmpty", {}, QStringLiteral(""), false, autoplay},
        EngineFlagsCase{"SandboxOffByTheUsersSwitch", "--no-sandbox", {}, true, "--no-sandbox " + autoplay + " --no-zygote"},
        EngineFlagsCase{"ASwitchThatOnlyStartsLikeIt", "--no-sandbox-for-gpu", {}, false, "--no-sandbox-for-gpu " + autoplay},
        EngineFlagsCase{"TheUserAlreadyDroppedTheZygotes", "--no-zygote --no-sandbox", {}, true,
                        "--no-zygote --no-sandbox " + autoplay}),
    [](const ::testing::TestParamInfo<EngineFlagsCase> &row) { return std::string(row.param.name); });

} // namespace
