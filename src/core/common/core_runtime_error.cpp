/*
 * Keeps a caught exception with its source and optional platform, and renders the three as one
 * line of text.
 */
#include "core/common/core_runtime_error.h"

#include "core/common/lumora_exception.h"

#include <utility>

CoreRuntimeError::CoreRuntimeError(CoreRuntimeErrorSource source, std::optional<StreamPlatform> platform,
                                   std::exception_ptr error)
    : _source(source), _platform(platform), _error(std::move(error))
{
}

QString CoreRuntimeError::toString() const
{
    // The optional is tested first because displayLabel() needs an actual platform.
    const QString label = _platform ? displayLabel(*_platform) : QStringLiteral("core");
    return QLatin1Char('[') + label + QLatin1Char('/') + toName(_source) + QStringLiteral("] ")
           + exceptionText(_error);
}
