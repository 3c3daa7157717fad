#pragma once

#include <QString>

// Whether the program starts when the user signs in. isEnabled() never
// fails; enable() and disable() throw the system's error.
class StartupRegistration {
public:
    virtual ~StartupRegistration() = default;
    virtual bool isEnabled() const = 0;
    virtual void enable() = 0;
    virtual void disable() = 0;
};
