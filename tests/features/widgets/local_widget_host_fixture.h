/*
 * Gives each test a host that is built but not started, so the test itself awaits start() and can
 * first take the port or replace the host through makeHost.
 */
#pragma once

#include "features/widgets/application/local_widget_host.h"
#include "features/widgets/application/widget_runtime_core.h"
#include "features/widgets/data/hosted_widget_renderer_asset_provider.h"
#include "features/widgets/data/widget_address_store.h"
#include "features/widgets/data/widget_host_port_store.h"

#include "raw_loopback_clients.h"
#include "widget_engine_fixture.h"

#include <QStringList>

#include <memory>

// A widget host on one free loopback port of its own, over the widget
// stores, with what it logs kept for the test.
class LocalWidgetHostTest : public WidgetStoreFixture {
protected:
    void SetUp() override
    {
        WidgetStoreFixture::SetUp();
        port = freeLoopbackPort();
        // A range of one port leaves no fallback: if it is taken, start() fails.
        host = makeHost(port, 1);
    }

    // Covers `count` ports from `first`: 5000 and 2 mean 5000 and 5001. The stores are passed as
    // raw pointers, so the caller keeps them alive until the host is gone.
    std::unique_ptr<LocalWidgetHost> makeHost(quint16 first, int count, WidgetHostPortStore *memory = nullptr,
                                              WidgetAddressStore *addresses = nullptr)
    {
        return std::make_unique<LocalWidgetHost>(
            QStringList{QStringLiteral(" https://widgets.lumora.example "), QStringLiteral("https://studio.example:8443")},
            *instances, *mediaLibrary, [this](const QString &line) { hostLog.append(line); }, assets, core, clock,
            LocalWidgetHostPorts{first, count, memory, addresses});
    }

    quint16 port = 0;
    QStringList hostLog;
    HostedWidgetRendererAssetProvider assets{QUrl(QStringLiteral("https://widgets.lumora.example/bootstrap/")), {}, clock};
    WidgetRuntimeCore core{WidgetRuntimeCoreCollaborators{.clock = &clock}};
    // Declared last, so destroyed before the log, assets and core it was given.
    std::unique_ptr<LocalWidgetHost> host;
};
