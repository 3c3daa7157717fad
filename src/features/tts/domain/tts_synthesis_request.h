#pragma once

#include <QHash>
#include <QString>

#include <optional>

// What a speech engine is asked to say. The voice id's prefix chooses the
// engine; none means the streamer chose no voice.
struct TtsSynthesisRequest {
    QString text;
    std::optional<QString> voiceId;

    friend bool operator==(const TtsSynthesisRequest &, const TtsSynthesisRequest &) = default;
};

inline size_t qHash(const TtsSynthesisRequest &request, size_t seed = 0)
{
    return qHashMulti(seed, request.text, request.voiceId.value_or(QString()), request.voiceId.has_value());
}
