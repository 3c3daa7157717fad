#pragma once

#include "core/common/json.h"
#include "core/policy/domain/public_text_sanitizer.h"

#include <QString>

#include <optional>

class ResolvedPlatformUser;
class UnifiedEvent;

// What of an event a renderer may see: ids, type, platform, sequence and
// receipt time, the viewer's public face and a public form of the payload.
// No platform user ids, raw data, metadata or policy; chat text goes
// through the public text filter, links never leave, and every media
// address is an http(s) URL or null.
class WidgetPublicEventSerializer {
public:
    WidgetPublicEventSerializer() = default;

    // What a web address becomes from now on: the placeholder of the
    // streamer's language ("[ссылка]" until one is given).
    void setLinkPlaceholder(const QString &placeholder) { _sanitizer = PublicTextSanitizer(placeholder); }

    Json serialize(const UnifiedEvent &event, const ResolvedPlatformUser &user) const;

    // The trimmed text when it parses as an http or https URL, written back
    // as text; else none.
    static std::optional<QString> publicMediaUrl(const std::optional<QString> &text);

private:
    Json userJson(const ResolvedPlatformUser &user) const;
    Json payloadJson(const UnifiedEvent &event) const;

    PublicTextSanitizer _sanitizer;
};
