#pragma once

#include <QString>

class Translator;

// What the streamer reads of a failure the product service answered with
// nothing but an HTTP reason ("Not found", "Unauthorized", "Service
// Unavailable"…): what failed and what to do about it (retry, check the
// connection, sign in again), in their language. Any other failure text
// already says what happened and comes back unchanged.
QString serviceFailureText(const Translator &translator, const QString &failure);
