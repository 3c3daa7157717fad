/*
 * Turns a viewer's status flags into indicators and lays out one icon for each in a row. The
 * indicators are computed once, at construction, so changed flags need a new widget.
 */
#include "features/stream/presentation/stream_user_status_icons.h"

#include "features/stream/presentation/stream_status_indicator_icon.h"
#include "features/stream/presentation/stream_view_context.h"

#include <QHBoxLayout>

StreamUserStatusIcons::StreamUserStatusIcons(const StreamViewContext &context, const StreamViewerStatusFlags &flags,
                                             QWidget *parent)
    : QWidget(parent), _indicators(streamViewerStatusIndicators(flags))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (const StreamStatusIndicator &indicator : _indicators)
        row->addWidget(new StreamStatusIndicatorIcon(context.theme, indicator.asset, context.tr(indicator.tooltipKey),
                                                     indicator.warningTone, this));
    // Without icons the widget is pinned to 0 by 0; otherwise the fixed policy keeps spare room in
    // a layout from stretching it.
    if (_indicators.isEmpty())
        setFixedSize(0, 0);
    else
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

#include "moc_stream_user_status_icons.cpp"
