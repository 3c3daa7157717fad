#pragma once

#include "core/config/app_environment.h"

#include <QCoroTask>

#include <functional>

// An action the application awaits before it switches the server
// environment: the home screen shuts down its compact overlay and its core.
using BeforeSwitchHook = std::function<QCoro::Task<void>()>;
// Registers the hook; an empty hook clears it.
using BeforeSwitchRegistration = std::function<void(BeforeSwitchHook)>;
// The application's switch of the server environment; it fails when the
// switch fails (the previous environment then stays in force).
using EnvironmentSwitchAction = std::function<QCoro::Task<void>(AppServerEnvironment)>;
