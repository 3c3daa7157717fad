#pragma once

#include "features/widgets/domain/widget_definition.h"
#include "features/widgets/domain/widget_instance.h"

#include <QWidget>

#include <functional>
#include <optional>

struct WidgetStudioContext;
class LumoraButton;
class LumoraChip;
class LumoraText;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// The detail page of one widget: the header (back, the name with the kind's
// chips, copy address, more) over the settings column and the preview. From
// a body 900 px wide the preview (0.39 of the width, 300 to 460 px) stands
// right of the settings, each scrolling by itself; below that one column
// scrolls with the preview (at most 560 px) on top.
class WidgetDetailPage final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> onBack;
        std::function<void()> onRename;
        std::function<void()> onCopyUrl;
        std::function<void()> onMore;
    };

    static constexpr int wideBodyWidth = 900;

    WidgetDetailPage(const WidgetStudioContext &context, const WidgetInstance &instance,
                     const std::optional<WidgetDefinition> &definition, Actions actions, QWidget *previewHost,
                     QWidget *settingsHost, QWidget *parent = nullptr);

    // Shows a renamed instance.
    void setInstance(const WidgetInstance &instance);

    static int previewWidthFor(int bodyWidth);
    // The catalog name shows only when the name is not the same text.
    static bool showsCatalogChip(const QString &name, const QString &catalogName);

    bool isWide() const { return _wide; }
    QWidget *body() const;
    QWidget *previewHost() const { return _previewHost; }
    QWidget *settingsColumn() const { return _settingsColumn; }
    LumoraChip *catalogChip() const { return _catalogChip; }

private:
    class Body;

    void arrange(int width);

    const WidgetStudioContext &_context;
    QString _catalogName;
    LumoraText *_name = nullptr;
    LumoraChip *_catalogChip = nullptr;
    Body *_body = nullptr;
    QWidget *_previewHost;
    QWidget *_settingsColumn = nullptr;
    QWidget *_previewColumn = nullptr;
    QScrollArea *_settingsScroll = nullptr;
    QScrollArea *_previewScroll = nullptr;
    QScrollArea *_singleScroll = nullptr;
    QWidget *_singleColumn = nullptr;
    QVBoxLayout *_singleLayout = nullptr;
    QStackedLayout *_modes = nullptr;
    bool _wide = true;
    bool _arranged = false;
};
