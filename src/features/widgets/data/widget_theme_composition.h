#pragma once

#include <QString>

#include <optional>

// The composition tree of a layout API version 2 file (chat, Top Likers,
// Top Donators): groups and the renderer's named components, within fixed
// limits (depth 8, 80 nodes, 40 children, unique safe ids).
class WidgetThemeComposition {
public:
    // The file's `composition` as compact JSON, or none for a version 1
    // file of a kind that takes one. FormatException otherwise.
    static std::optional<QString> fromLayout(const QString &layout, const QString &widgetType);
};
