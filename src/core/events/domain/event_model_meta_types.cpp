/*
 * Makes the value types of the event model known to Qt's meta-type system in one pass, run by the
 * first call. Later calls find the static already set and do no work.
 */
#include "core/events/domain/event_model_meta_types.h"

#include "core/common/core_runtime_error.h"
#include "core/common/lumora_exception.h"
#include "core/events/domain/event_policy_decision.h"
#include "core/events/domain/normalized_platform_event.h"
#include "core/events/domain/resolved_platform_user.h"
#include "core/events/domain/session_event_statistics.h"
#include "core/events/domain/unified_event.h"
#include "core/platform/domain/platform_connection.h"
#include "core/sessions/domain/lumora_session.h"

void registerEventModelMetaTypes()
{
    // The initialiser of a function-local static runs once, and C++ makes other threads wait for
    // it, so no caller returns before the whole list below is registered.
    static const bool registered = [] {
        qRegisterMetaType<StreamPlatform>();
        qRegisterMetaType<UnifiedEventType>();
        qRegisterMetaType<PlatformUserRole>();
        qRegisterMetaType<PlatformUserBadge>();
        qRegisterMetaType<PlatformUser>();
        qRegisterMetaType<ResolvedPlatformUser>();
        qRegisterMetaType<EventPolicyDecision>();
        qRegisterMetaType<SessionEventStatistics>();
        qRegisterMetaType<NormalizedPlatformEvent>();
        qRegisterMetaType<UnifiedEvent>();
        qRegisterMetaType<PlatformConnectionStatus>();
        qRegisterMetaType<PlatformConnection>();
        qRegisterMetaType<PlatformStream>();
        qRegisterMetaType<LumoraSession>();
        qRegisterMetaType<CoreRuntimeErrorSource>();
        qRegisterMetaType<CoreRuntimeError>();
        qRegisterMetaType<std::exception_ptr>();
        return true;
    }();
    // The variable exists only for the side effect of its initialiser; this keeps the compiler
    // from warning that it is unused.
    Q_UNUSED(registered);
}
