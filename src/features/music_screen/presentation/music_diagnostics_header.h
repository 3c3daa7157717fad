#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class LumoraButton;
struct MusicViewContext;

// The header of a page's collapsible test area: a section title (the
// default "test and diagnostics" title when none is given) and a Show/Hide
// button whose chevron turns while open. Without a toggle the button is off.
class MusicDiagnosticsHeader final : public QWidget {
    Q_OBJECT

public:
    MusicDiagnosticsHeader(const MusicViewContext &context, std::optional<QString> title, const QString &subtitle,
                           bool expanded, std::function<void()> onToggle, QWidget *parent = nullptr);

    LumoraButton *toggleButton() const { return _toggle; }

private:
    LumoraButton *_toggle;
};
