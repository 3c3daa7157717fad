#pragma once

#include "core/common/json.h"

#include <memory>

// The settings of one widget kind. Settings are immutable and shared: an
// instance holds them as WidgetSettingsPtr; tell the kinds apart with
// settingsAs<ChatWidgetSettings>(p).
class WidgetSettings {
public:
    virtual ~WidgetSettings();
    // The JSON object that is stored and sent to renderers.
    virtual Json toJson() const = 0;

protected:
    WidgetSettings() = default;
    WidgetSettings(const WidgetSettings &) = default;
    WidgetSettings &operator=(const WidgetSettings &) = default;
};

using WidgetSettingsPtr = std::shared_ptr<const WidgetSettings>;

template <typename T>
const T *settingsAs(const WidgetSettingsPtr &settings)
{
    return dynamic_cast<const T *>(settings.get());
}
template <typename T>
const T *settingsAs(WidgetSettingsPtr &&settings) = delete;

// The stored settings of an instance whose kind is unknown or whose
// settings could not be decoded: kept as they are, so showing or saving the
// instance back loses nothing.
class OpaqueWidgetSettings final : public WidgetSettings {
public:
    explicit OpaqueWidgetSettings(Json raw);
    Json toJson() const override { return _raw; }

private:
    Json _raw;
};

// Settings of a kind with no typed fields the engine reads (the ticker):
// the decoded JSON object.
class JsonWidgetSettings final : public WidgetSettings {
public:
    explicit JsonWidgetSettings(Json json);
    Json toJson() const override { return _json; }

private:
    Json _json;
};
