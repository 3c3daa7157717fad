#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>

// Starts one action of the controller from a widget and returns at once.
// When it ends and `owner` still exists, `onSuccess` or `onFailure` (with
// the failure's text) runs; after the owner has gone both are dropped.
void startStreamAction(QObject *owner, std::function<QCoro::Task<void>()> action,
                       std::function<void(const QString &failure)> onFailure, std::function<void()> onSuccess = {});

// What the streamer reads of a failure: the message of the project's own
// errors (without a "Bad state: " prefix), the text form of any other.
QString streamFailureText(const std::exception_ptr &failure);
