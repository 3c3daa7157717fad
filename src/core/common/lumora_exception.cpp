/*
 * Carries an error's text as a QString and gives it back in two forms: exceptionText keeps the
 * prefix a type's toString puts before the message, failureMessage leaves it out. A StateError
 * holding "disk full" reads "Bad state: disk full" in the first and "disk full" in the second. The
 * exception_ptr overloads rethrow to reach the object, then pass it to the std::exception ones.
 */
#include "core/common/lumora_exception.h"

#include <utility>

LumoraException::LumoraException(QString message) : _message(std::move(message)) {}

LumoraException::~LumoraException() = default;

QString LumoraException::toString() const { return _message; }

const char *LumoraException::what() const noexcept
{
    // Kept in a member because the returned pointer must outlast this call; a local byte array
    // would be freed on return.
    if (_what.isEmpty())
        _what = toString().toUtf8();
    return _what.constData();
}

QString StateError::toString() const { return QStringLiteral("Bad state: ") + message(); }
QString FormatException::toString() const { return QStringLiteral("FormatException: ") + message(); }
QString TypeError::toString() const { return QStringLiteral("Type error: ") + message(); }
QString UnsupportedError::toString() const
{
    return QStringLiteral("Unsupported operation: ") + message();
}
QString ArgumentError::toString() const { return QStringLiteral("Invalid argument(s): ") + message(); }

QString exceptionText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const LumoraException *>(&error))
        return own->toString();
    return QString::fromUtf8(error.what());
}

QString exceptionText(const std::exception_ptr &error)
{
    // Rethrowing a null pointer is undefined behaviour, so it is answered first.
    if (!error)
        return QStringLiteral("Unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return exceptionText(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString failureMessage(const std::exception &error)
{
    // what() is built from toString and would bring the prefix along.
    if (const auto *own = dynamic_cast<const LumoraException *>(&error))
        return own->message();
    return QString::fromUtf8(error.what());
}

QString failureMessage(const std::exception_ptr &error)
{
    if (!error)
        return QStringLiteral("Unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        // Still the caught object itself, not a copy, so the cast to LumoraException works.
        return failureMessage(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
