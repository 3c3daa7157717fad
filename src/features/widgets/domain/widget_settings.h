#pragma once

#include "core/common/json.h"

#include <QString>

#include <memory>
#include <optional>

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

// The stored settings of an instance whose kind is unknown, whose schema
// version is not its kind's or whose settings could not be decoded: kept as
// they are, so showing or saving the instance back loses nothing. toJson()
// returns a copy; the stored object never changes.
class OpaqueWidgetSettings final : public WidgetSettings {
public:
    explicit OpaqueWidgetSettings(Json raw);
    Json toJson() const override { return _raw; }

private:
    Json _raw;
};

// The ticker's settings: the text it scrolls. JSON {"text": text}.
class TickerWidgetSettings final : public WidgetSettings {
public:
    explicit TickerWidgetSettings(QString text = {}) : _text(std::move(text)) {}

    // "text" must be text (kept as it is, empty allowed), else
    // FormatException "Ticker text must be a string.".
    static TickerWidgetSettings fromJson(const Json &json);
    Json toJson() const override;
    TickerWidgetSettings copyWith(std::optional<QString> text) const { return TickerWidgetSettings(text.value_or(_text)); }

    const QString &text() const { return _text; }

private:
    QString _text;
};
