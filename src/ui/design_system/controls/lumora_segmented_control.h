#pragma once

#include "ui/design_system/controls/lumora_control.h"

#include <QList>
#include <QString>
#include <QVariant>

class LumoraTween;

struct LumoraSegment {
    QString label;
    QVariant value;
};

// One of a few values shown as equal segments across the full width. The
// segment whose value equals value() is marked (none when no segment
// matches). A tap on a segment emits changed(its value), also for the marked
// one. Without an action, disable it: it then shows dimmed and ignores taps.
class LumoraSegmentedControl final : public LumoraControl {
    Q_OBJECT
public:
    explicit LumoraSegmentedControl(LumoraThemeScope &theme, QWidget *parent = nullptr);

    const QList<LumoraSegment> &segments() const { return _segments; }
    void setSegments(const QList<LumoraSegment> &segments);
    // Convenience: segments whose values are their indexes.
    void setLabels(const QStringList &labels);
    const QVariant &value() const { return _value; }
    void setValue(const QVariant &value);
    // Index of the marked segment, -1 when none matches.
    int selectedIndex() const;
    // The segment under a point of the control, -1 outside every segment.
    int segmentAt(const QPointF &pos) const;
    QRectF segmentRect(int index) const;
    // The drawn colours. Disabled, the box fill and the marked segment's fill
    // drop to the disabled opacity and every label is textMuted at it.
    QColor frameFill() const;
    QColor segmentFill(int index) const;
    QColor labelColor(int index) const;

    QSize sizeHint() const override;
    // A group named by the row label beside it, each segment a radio button
    // named by its label with the marked one checked.
    LumoraAccessibleFacts accessibleFacts() const override;
    void accessiblePress(int item) override;

signals:
    void changed(const QVariant &value);

protected:
    void activate() override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void retarget();

    QList<LumoraSegment> _segments;
    QVariant _value;
    QList<LumoraTween *> _marks;
    int _activationSegment = -1;
};
