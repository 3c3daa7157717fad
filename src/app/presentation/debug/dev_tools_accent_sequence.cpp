/*
 * Matches taps against a fixed order, one position per call.
 */
#include "app/presentation/debug/dev_tools_accent_sequence.h"

bool DevToolsAccentSequence::registerTap(int presetIndex)
{
    if (presetIndices[static_cast<std::size_t>(_progress)] != presetIndex) {
        // The wrong tap is not counted again as a first one: 5, 5, 6 ends at zero.
        _progress = 0;
        return false;
    }
    ++_progress;
    if (_progress < static_cast<int>(presetIndices.size()))
        return false;
    _progress = 0;
    return true;
}
