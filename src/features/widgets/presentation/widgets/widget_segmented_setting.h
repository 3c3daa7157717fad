#pragma once

#include "ui/design_system/controls/lumora_segmented_control.h"

#include <QWidget>

#include <functional>

class LumoraThemeScope;
class LumoraText;
class QBoxLayout;

// A captioned choice of a few options: caption and a 280 px segmented
// control side by side from 520 px, else the control under the caption at
// full width. Without onChanged the control is disabled.
class WidgetSegmentedSetting final : public QWidget {
    Q_OBJECT

public:
    using OnChanged = std::function<void(const QVariant &option)>;

    WidgetSegmentedSetting(LumoraThemeScope &theme, const QString &label, const QList<LumoraSegment> &options,
                           const QVariant &value, OnChanged onChanged, QWidget *parent = nullptr);

    // Options of any type carried in QVariant, with their segment texts.
    template <typename T>
    static WidgetSegmentedSetting *make(LumoraThemeScope &theme, const QString &label, const QList<T> &options,
                                        const T &value, const std::function<QString(const T &)> &labelFor,
                                        std::function<void(const T &)> onChanged)
    {
        QList<LumoraSegment> segments;
        for (const T &option : options)
            segments.append({labelFor(option), QVariant::fromValue(option)});
        OnChanged report;
        if (onChanged)
            report = [onChanged = std::move(onChanged)](const QVariant &option) { onChanged(option.value<T>()); };
        return new WidgetSegmentedSetting(theme, label, segments, QVariant::fromValue(value), std::move(report));
    }

    LumoraSegmentedControl *control() const { return _control; }
    bool isStacked() const { return _stacked; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int width);

    LumoraText *_caption;
    LumoraSegmentedControl *_control;
    QBoxLayout *_layout;
    bool _stacked = false;
};
