#pragma once

#include "core/common/enum_names.h"
#include "core/platform/domain/stream_platform.h"

#include <QMetaType>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

// Where a runtime error reported to the core's error callback came from.
enum class CoreRuntimeErrorSource {
    connectorConnectionStream, // a connector's connection-state stream failed
    connectorEventStream,      // a connector's event stream failed
    eventProcessing,           // processing one event failed
    moderationPersistence,     // a write of message moderation or importance state failed
    sessionPersistence,        // a write of live sessions failed
    userOverridePersistence,   // a write of viewer overrides failed
    widgetRuntime,             // the overlay widget runtime failed
};

template <>
struct EnumNames<CoreRuntimeErrorSource> {
    static constexpr std::array<std::string_view, 7> names{
        "connectorConnectionStream", "connectorEventStream",    "eventProcessing", "moderationPersistence",
        "sessionPersistence",        "userOverridePersistence", "widgetRuntime",
    };
};

// A failure inside the core that did not stop the pipeline.
class CoreRuntimeError {
public:
    CoreRuntimeError() = default;
    CoreRuntimeError(CoreRuntimeErrorSource source, std::optional<StreamPlatform> platform, std::exception_ptr error);

    CoreRuntimeErrorSource source() const { return _source; }
    // The connector's platform; absent for errors of the core itself.
    const std::optional<StreamPlatform> &platform() const { return _platform; }
    // The exception that was caught.
    const std::exception_ptr &error() const { return _error; }

    // "[Twitch/eventProcessing] <error text>", "[core/sessionPersistence] …".
    QString toString() const;

private:
    CoreRuntimeErrorSource _source = CoreRuntimeErrorSource::eventProcessing;
    std::optional<StreamPlatform> _platform;
    std::exception_ptr _error;
};

// The one error callback the application controller gives the core.
using CoreRuntimeErrorHandler = std::function<void(const CoreRuntimeError &)>;

Q_DECLARE_METATYPE(CoreRuntimeErrorSource)
Q_DECLARE_METATYPE(CoreRuntimeError)
