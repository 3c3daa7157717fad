#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class LumoraThemeScope;

// The heading of a section inside a page or panel: the title (title medium,
// weight 600) and an optional subtitle (body small, muted), with an optional
// trailing element 12 px to the right, aligned to the top.
class LumoraSectionTitle final : public QWidget {
    Q_OBJECT
public:
    LumoraSectionTitle(LumoraThemeScope &theme, const QString &title, const std::optional<QString> &subtitle = {},
                       QWidget *trailing = nullptr, QWidget *parent = nullptr);
};
