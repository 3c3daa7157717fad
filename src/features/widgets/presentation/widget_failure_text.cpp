/*
 * Rethrows the captured exception to recover its type and picks the text to show; the pointer must
 * hold an exception, as std::rethrow_exception requires.
 */
#include "features/widgets/presentation/widget_failure_text.h"

#include "core/common/lumora_exception.h"

QString widgetFailureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const LumoraException &failure) {
        return failure.message().isEmpty() ? failure.toString() : failure.message();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
