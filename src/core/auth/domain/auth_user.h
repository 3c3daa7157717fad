#pragma once

#include "core/common/json.h"

#include <QString>

#include <optional>

// The signed-in account of the product service.
struct AuthUser {
    QString id;
    std::optional<QString> email;
    std::optional<QString> displayName;
    std::optional<QString> avatarUrl;

    // The streamer's name: the trimmed display name, else the trimmed e-mail,
    // else "Streamer".
    QString bestName() const;

    // Throws TypeError when "id" is missing or any field has another type
    // (an optional field may be absent or null).
    static AuthUser fromJson(const Json &json);

    bool operator==(const AuthUser &) const = default;
};
