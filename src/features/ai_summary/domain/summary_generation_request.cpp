/*
 * Builds the request body as one JSON object, with the messages and previous summaries as arrays
 * and the context as a nested object. Text goes in as it stands, so trimming has to happen before
 * this call.
 */
#include "features/ai_summary/domain/summary_generation_request.h"

Json SummaryGenerationRequest::toJson() const
{
    Json json = Json::object();
    json["requestId"] = requestId;
    if (sessionId)
        json["sessionId"] = *sessionId;
    json["triggerMode"] = summaryTriggerModeWireText(triggerMode);
    Json items = Json::array();
    for (const SummaryMessage &message : messages) {
        Json item = Json::object();
        item["eventId"] = message.eventId;
        item["sequence"] = message.sequence;
        item["userName"] = message.userName;
        item["text"] = message.text;
        items.push_back(std::move(item));
    }
    json["messages"] = std::move(items);
    Json previous = Json::array();
    // Only the first two summaries are sent, so a list of five loses its last three; an empty list
    // still gives an empty array.
    for (const QString &summary : previousSummaries.mid(0, 2))
        previous.push_back(toJsonString(summary));
    json["previousSummaries"] = std::move(previous);
    Json contextJson = Json::object();
    contextJson["assistantName"] = context.assistantName;
    contextJson["streamerName"] = context.streamerName;
    contextJson["gameTitle"] = context.gameTitle;
    contextJson["language"] = context.language;
    contextJson["personality"] = context.personality;
    contextJson["customInstruction"] = context.customInstruction;
    contextJson["spoilerProtectionEnabled"] = context.spoilerProtectionEnabled;
    json["context"] = std::move(contextJson);
    return json;
}
