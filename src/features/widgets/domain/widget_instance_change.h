#pragma once

#include "core/common/enum_names.h"
#include "features/widgets/domain/widget_instance.h"

#include <QMetaType>

enum class WidgetInstanceChangeKind { created, settings, theme, renamed, deleted };

template <>
struct EnumNames<WidgetInstanceChangeKind> {
    static constexpr std::array<std::string_view, 5> names{"created", "settings", "theme", "renamed", "deleted"};
};

// One change of a widget instance: the instance after the change (before
// the deletion for "deleted").
struct WidgetInstanceChange {
    WidgetInstanceChangeKind kind = WidgetInstanceChangeKind::created;
    WidgetInstance instance;
};

Q_DECLARE_METATYPE(WidgetInstanceChange)
