#pragma once

#include <array>

// The hidden tap sequence on the accent presets that switches developer
// mode: rose, amber, rose, amber, lavender (positions in the picker). Only
// the overlay holds one; its progress is never stored.
class DevToolsAccentSequence {
public:
    static constexpr std::array<int, 5> presetIndices{5, 6, 5, 6, 0};

    // True exactly when this tap completes the sequence (the progress then
    // starts over); a tap that does not fit clears the progress.
    bool registerTap(int presetIndex);
    void reset() { _progress = 0; }
    int progress() const { return _progress; }

private:
    int _progress = 0;
};
