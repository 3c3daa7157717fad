#pragma once

#include <QString>

#include <exception>

// What the studio shows of a failure: our own errors by their message alone
// (without the kind's prefix), others by their text.
QString widgetFailureText(const std::exception_ptr &error);
