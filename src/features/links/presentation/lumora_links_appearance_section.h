#pragma once

#include "features/links/domain/lumora_links_draft.h"
#include "features/links/presentation/lumora_links_pieces.h"

#include <QList>

class LumoraColorField;
class LumoraControl;
class LumoraLinksEditorState;
class LumoraLinksMediaField;
class LumoraSlider;
class LumoraText;
struct LumoraLinksViewContext;

// A metric's value as its slider row shows it: rounded to the nearest whole
// number (halves away from zero) and " px".
QString lumoraLinksPixelText(double value);

// The preset cards in rows, 12 px apart both ways: two to a row once the
// width is at least 570 px, else one.
class LumoraLinksPresetGrid final : public QWidget {
    Q_OBJECT

public:
    static constexpr int twoColumnWidth = 570;
    static constexpr int gap = 12;

    explicit LumoraLinksPresetGrid(QList<QWidget *> cards, QWidget *parent = nullptr);

    int columns() const { return width() >= twoColumnWidth ? 2 : 1; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QWidget *> _cards;
};

// One labelled slider for a metric: the label, the rounded value at the end
// of the row, and the slider 6 px below reporting exact values.
class LumoraLinksSliderRow final : public QWidget {
    Q_OBJECT

public:
    LumoraLinksSliderRow(LumoraThemeScope &theme, const QString &label, double value, double minimum, double maximum,
                         std::function<void(double)> onChanged, QWidget *parent = nullptr);

    void setValue(double value);
    LumoraSlider *slider() const { return _slider; }
    QString shownValue() const;

private:
    LumoraSlider *_slider;
    LumoraText *_value;
};

// The appearance section: the four presets, the colours and background image,
// and the metrics. Every hand edit makes the theme "custom".
class LumoraLinksAppearanceSection final : public LumoraLinksSectionView {
    Q_OBJECT

public:
    LumoraLinksAppearanceSection(const LumoraLinksViewContext &context, LumoraLinksEditorState &state,
                                 QWidget *parent = nullptr);

    void refresh() override;
    LumoraLinksPresetGrid *presetGrid() const { return _grid; }
    QList<LumoraControl *> presetCards() const { return _presets; }
    // The id of the preset shown selected, empty for none.
    QString selectedPreset() const;
    QList<LumoraColorField *> colorFields() const { return _colors; }
    LumoraLinksMediaField *backgroundImageField() const { return _backgroundImage; }
    QList<LumoraLinksSliderRow *> sliderRows() const { return _sliders; }

private:
    LumoraLinksEditorState &_state;
    LumoraLinksPresetGrid *_grid;
    QList<LumoraControl *> _presets;
    QList<LumoraColorField *> _colors;
    LumoraLinksMediaField *_backgroundImage;
    QList<LumoraLinksSliderRow *> _sliders;
};
