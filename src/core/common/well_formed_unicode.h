#pragma once

#include "core/common/json.h"

#include <QString>

// Replaces every unpaired UTF-16 surrogate with U+FFFD. When nothing had to
// be replaced the very same (implicitly shared) string is returned, so a
// caller can compare constData() to learn whether anything changed.
QString ensureWellFormedUnicode(const QString &text);

// Applies ensureWellFormedUnicode through a decoded JSON value: strings and
// object keys are repaired, arrays and objects rebuilt recursively, other
// values returned unchanged. JSON strings hold UTF-8, so a lone surrogate can
// only be present as invalid bytes; these become U+FFFD as well.
Json ensureWellFormedJsonUnicode(const Json &value);
