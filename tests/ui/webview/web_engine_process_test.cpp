#include "ui/webview/web_engine_process.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct SoftwareDrawingCase {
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
    [](const ::testing::TestParamInfo<SoftwareDrawingCase> &info) { return std::string(info.param.name); });

} // namespace
