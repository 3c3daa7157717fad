/*
 * Keeps the device choice and volume in a normalized form. The default constructor and fromJson()
 * both go through the three-argument constructor, which trims, fills gaps and clamps, so those
 * rules live in one place.
 */
#include "features/tts/domain/tts_audio_output_preferences.h"

#include "features/tts/domain/tts_audio_output_device.h"

#include <algorithm>
#include <cmath>

namespace {

// A missing key and a non-string value both give an empty text, which the constructor then
// replaces.
QString trimmedString(const Json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return {};
    return fromJsonString(it->get<std::string>()).trimmed();
}

} // namespace

TtsAudioOutputPreferences::TtsAudioOutputPreferences()
    : TtsAudioOutputPreferences(TtsAudioOutputDevice::autoId(), defaultDeviceLabel(), 1.0)
{
}

TtsAudioOutputPreferences::TtsAudioOutputPreferences(QString selectedDeviceId, QString selectedDeviceLabel,
                                                     double volume)
    : _selectedDeviceId(selectedDeviceId.trimmed()), _selectedDeviceLabel(selectedDeviceLabel.trimmed()),
      _volume(normalizeVolume(volume))
{
    // The id must be settled first, because the label's fallback depends on it: an empty pair
    // gives "auto" with the default label, while the id "hdmi" without a label is labelled "hdmi".
    if (_selectedDeviceId.isEmpty())
        _selectedDeviceId = TtsAudioOutputDevice::autoId();
    if (_selectedDeviceLabel.isEmpty())
        _selectedDeviceLabel =
            _selectedDeviceId == TtsAudioOutputDevice::autoId() ? defaultDeviceLabel() : _selectedDeviceId;
}

TtsAudioOutputPreferences TtsAudioOutputPreferences::copyWith(double volume) const
{
    TtsAudioOutputPreferences next = *this;
    next._volume = normalizeVolume(volume);
    return next;
}

double TtsAudioOutputPreferences::normalizeVolume(double volume)
{
    // Tested before clamping, since std::clamp would hand NaN back unchanged.
    if (!std::isfinite(volume))
        return 1.0;
    return std::clamp(volume, 0.0, 1.0);
}

Json TtsAudioOutputPreferences::toJson() const
{
    Json json = Json::object();
    json["schemaVersion"] = schemaVersion;
    json["selectedDeviceId"] = _selectedDeviceId;
    json["selectedDeviceLabel"] = _selectedDeviceLabel;
    json["volume"] = _volume;
    return json;
}

TtsAudioOutputPreferences TtsAudioOutputPreferences::fromJson(const Json &json)
{
    if (!json.is_object())
        return {};
    double volume = 1.0;
    // A volume that is not a number leaves 1.0; a stored 3 is read and later clamped to 1.0.
    if (const auto it = json.find("volume"); it != json.end() && it->is_number())
        volume = it->get<double>();
    return {trimmedString(json, "selectedDeviceId"), trimmedString(json, "selectedDeviceLabel"), volume};
}
