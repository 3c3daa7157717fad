/*
 * Changes the busy flag and the error line first and calls the redraw callback last, so the page
 * draws the new state; setError and clearError leave the redraw to their caller.
 */
#include "features/music_screen/presentation/music_action_runner.h"

#include "core/common/lumora_exception.h"

QString MusicActionRunner::failureText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const LumoraException *>(&error))
        return own->message();
    return QString::fromUtf8(error.what());
}

bool MusicActionRunner::begin()
{
    if (_busy)
        return false;
    _busy = true;
    _errorText.reset();
    _redraw();
    return true;
}

void MusicActionRunner::end(const std::optional<QString> &failure)
{
    // Success leaves the line as it is: empty since begin(), unless setError() ran meanwhile.
    if (failure)
        _errorText = failure;
    _busy = false;
    _redraw();
}
