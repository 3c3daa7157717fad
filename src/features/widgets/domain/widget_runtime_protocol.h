#pragma once

#include "core/common/json.h"
#include "features/widgets/domain/widget_instance.h"
#include "features/widgets/domain/widget_renderer_descriptor.h"
#include "features/widgets/domain/widget_theme_config.h"

#include <QString>
#include <QStringList>

#include <optional>

class PinnedMessageState;

// The runtime protocol between the desktop and renderer pages, version 1:
// one WebSocket per page on "/widget-runtime", one JSON object per text
// frame, each with "type" and "protocolVersion". The page sends one
// "hello"; everything else goes from the desktop to the page.
namespace WidgetRuntimeProtocol {

inline constexpr int version = 1;
inline constexpr const char *runtimeVersion = "11.2.0";
inline constexpr const char *path = "/widget-runtime";
inline constexpr int helloTimeoutSeconds = 5;
inline constexpr int pingIntervalSeconds = 25;
// What a page may send. Its hello is a few hundred bytes; the socket ends a
// frame or message above the limit as soon as its length is read, so a page
// cannot make the desktop hold a large body. After the hello nothing the page
// sends is used; the bound leaves room for pings and small stray messages.
inline constexpr qint64 maxIncomingBytesBeforeHello = 4 * 1024;
inline constexpr qint64 maxIncomingBytesAfterHello = 16 * 1024;
// What the desktop keeps queued for one page that does not read. Past it the
// page is closed with a code that tells it to come back later.
inline constexpr qint64 maxOutgoingBacklogBytes = 8 * 1024 * 1024;

// Why the desktop refuses or ends a renderer connection.
struct CloseReason {
    int code = 1000;
    const char *reason = "";
};
inline constexpr CloseReason unsupportedProtocolClose{4400, "Unsupported protocol"};
// The instance is known and has a stored key, and the page's key is another:
// final, the page stops trying.
inline constexpr CloseReason authenticationFailedClose{4401, "Authentication failed"};
// The running account has no key for the instance right now (no such
// instance, or the secure store gave no key): the page may come back, since
// the key it carries can be valid again once the store or the account does.
inline constexpr CloseReason accessKeyNotFoundClose{4410, "Access key not found"};
inline constexpr CloseReason helloTimeoutClose{4408, "HELLO timeout"};
inline constexpr CloseReason invalidMessageClose{4400, "Invalid message"};
inline constexpr CloseReason runtimeFailureClose{1011, "Runtime failure"};
// The account deleted the instance, while the page was connected or away:
// final, the page stops trying.
inline constexpr CloseReason widgetDeletedClose{4404, "Widget deleted"};
inline constexpr CloseReason shuttingDownClose{1001, "Desktop shutting down"};
// The key was right but the instance's stored settings or theme cannot be used.
inline constexpr CloseReason widgetUnavailableClose{4409, "Widget unavailable"};
// The page stopped reading and its queue grew past the backlog bound; "try
// again later", so the page may reconnect and start from a fresh picture.
inline constexpr CloseReason backlogExceededClose{1013, "Renderer fell behind"};

// {"type": "error", "protocolVersion": 1, "code", "message"}.
Json errorFrame(const QString &code, const QString &message);
Json unsupportedProtocolFrame();
Json authenticationFailedFrame();
Json helloTimeoutFrame();
Json invalidMessageFrame();
Json widgetUnavailableFrame();

Json eventFrame(Json publicEvent);
Json eventRemovedFrame(const QString &eventId);
Json settingsUpdateFrame(const WidgetInstance &instance);
Json themeUpdateFrame(const WidgetInstance &instance);
// "pin" is {"id", "text", "expiresAt"} or null.
Json pinnedMessageFrame(const std::optional<PinnedMessageState> &pin);
Json resetFrame();
Json userAvatarUpdateFrame(const QStringList &eventIds, const QString &avatarUrl);

// The stored and the presented key match: SHA-256 of both UTF-8 forms,
// compared over every byte whatever they hold.
bool accessKeysMatch(const QString &stored, const QString &presented);

} // namespace WidgetRuntimeProtocol

// The page's first frame.
struct WidgetHelloMessage {
    int protocolVersion = 0;
    QString instanceId;
    QString accessKey;

    // Throws FormatException "HELLO must be an object." or "Invalid HELLO
    // message." (and whatever parseJson throws for text that is not JSON).
    static WidgetHelloMessage decode(const QString &text);
};

// The desktop's answer to an accepted hello: the instance's settings,
// theme (the given one, else the instance's own) and renderer.
struct WidgetWelcomeMessage {
    WidgetInstance instance;
    WidgetRendererDescriptor renderer;
    std::optional<WidgetThemeConfig> theme;

    Json toJson() const;
};
