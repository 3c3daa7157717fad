#include "features/widgets/data/hosted_widget_renderer_asset_provider.h"

HostedWidgetRendererAssetProvider::HostedWidgetRendererAssetProvider(QUrl bootstrapAddress, DiagnosticSink diagnostic)
    : _bootstrapAddress(std::move(bootstrapAddress)), _diagnostic(std::move(diagnostic))
{
}
