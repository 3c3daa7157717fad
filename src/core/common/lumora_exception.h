#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <exception>

// Base of every exception the project throws. The message is English text;
// toString() is the text form that ends up in connection errors and logs.
class LumoraException : public std::exception {
public:
    explicit LumoraException(QString message);
    ~LumoraException() override;

    const QString &message() const { return _message; }
    // The text form, e.g. "Bad state: <message>" for a state error.
    virtual QString toString() const;
    const char *what() const noexcept override;

private:
    QString _message;
    mutable QByteArray _what;
};

// A failed precondition. Text form: "Bad state: " + message.
class StateError : public LumoraException {
public:
    using LumoraException::LumoraException;
    QString toString() const override;
};

// Input that does not have the expected format (bad JSON, a bad address...).
// Text form: "FormatException: " + message.
class FormatException : public LumoraException {
public:
    using LumoraException::LumoraException;
    QString toString() const override;
};

// A value of the wrong kind where the format itself was fine.
// Text form: "Type error: " + message.
class TypeError : public LumoraException {
public:
    using LumoraException::LumoraException;
    QString toString() const override;
};

// An operation the object does not support. Text form: "Unsupported operation: " + message.
class UnsupportedError : public LumoraException {
public:
    using LumoraException::LumoraException;
    QString toString() const override;
};

// An invalid argument. Text form: "Invalid argument(s): " + message.
class ArgumentError : public LumoraException {
public:
    using LumoraException::LumoraException;
    QString toString() const override;
};

// The text form of any caught exception: toString() for ours, what() for the rest.
QString exceptionText(const std::exception &error);
QString exceptionText(const std::exception_ptr &error);

// What a person reads of a failure: the message of our own exceptions without
// the class prefix of their text form ("Bad state: ", "FormatException: "…),
// what() for the rest. Logs keep exceptionText.
QString failureMessage(const std::exception &error);
QString failureMessage(const std::exception_ptr &error);

// Caught failures travel as std::exception_ptr (in signals and error callbacks).
Q_DECLARE_METATYPE(std::exception_ptr)
