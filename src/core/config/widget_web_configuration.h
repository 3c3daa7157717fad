#pragma once

#include "core/common/lumora_exception.h"

#include <QString>
#include <QUrl>

// A widget web base URL (or, outside production, an API base URL) that
// cannot serve the widget bootstrap page. It carries no message.
class WidgetWebConfigurationException : public LumoraException {
public:
    WidgetWebConfigurationException() : LumoraException(QString()) {}
    QString toString() const override { return QStringLiteral("WidgetWebConfigurationException"); }
};

// Where the streaming software loads the widget bootstrap page from.
class WidgetWebConfiguration {
public:
    // The bootstrap page address: the widget web base URL when it names a
    // page, else its origin with "/widget" (under the API's path prefix when
    // the API base URL has one). Outside production an empty widget web base
    // URL falls back to the API address plus "/widget". Production allows
    // only HTTPS; development also plain HTTP on localhost or 127.0.0.1.
    // Throws WidgetWebConfigurationException.
    static QUrl resolve(const QString &apiBaseUrl, const QString &widgetWebBaseUrl, bool isProduction);
};
