#pragma once

#include "core/common/lumora_exception.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>

// The text form of what `call` throws; a test failure when it throws nothing.
inline QString failureTextOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::exception &error) {
        return exceptionText(error);
    }
    ADD_FAILURE() << "expected a failure";
    return {};
}
