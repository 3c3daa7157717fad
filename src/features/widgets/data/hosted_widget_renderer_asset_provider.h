#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Where the renderer pages of the widget kinds are published: the widget
// web site's bootstrap page and the folder it lives in.
class HostedWidgetRendererAssetProvider {
public:
    using DiagnosticSink = std::function<void(const QString &line)>;

    HostedWidgetRendererAssetProvider(QUrl bootstrapAddress, DiagnosticSink diagnostic);

    const QUrl &bootstrapAddress() const { return _bootstrapAddress; }
    // The bootstrap address resolved against ".".
    QUrl baseAddress() const { return _bootstrapAddress.resolved(QUrl(QStringLiteral("."))); }

private:
    QUrl _bootstrapAddress;
    DiagnosticSink _diagnostic;
};
