#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <optional>

// The one runner of a music page's user actions: an action started while
// another runs is ignored; while one runs the page is busy (its buttons are
// disabled); a failure becomes the page's error line until the next action
// starts. An action is a member coroutine of the page:
//
//     if (!_runner.begin())
//         co_return;                // another action runs
//     ... co_await the work, catching its failure into `failure` ...
//     if (!alive) co_return;        // the page closed meanwhile
//     _runner.end(failure);
class MusicActionRunner {
public:
    explicit MusicActionRunner(std::function<void()> redraw) : _redraw(std::move(redraw)) {}

    bool isBusy() const { return _busy; }
    const std::optional<QString> &errorText() const { return _errorText; }
    void clearError() { _errorText.reset(); }
    // Sets the error line directly (a failure outside the runner).
    void setError(const QString &text) { _errorText = text; }

    // False while another action runs; otherwise busy, the error cleared.
    bool begin();
    // The action ended; its failure (if any) becomes the error line.
    void end(const std::optional<QString> &failure);

    // How a failure reads on a page: the message of our own exceptions,
    // what() of any other.
    static QString failureText(const std::exception &error);

private:
    std::function<void()> _redraw;
    bool _busy = false;
    std::optional<QString> _errorText;
};
