/*
 * Shows the look of the links page for editing: preset cards, colour fields, a background image
 * and sliders. The section's constructor builds the colour fields and sliders from tables that
 * pair a text key with a member pointer of LumoraLinksDraft, and the callbacks pass edits to
 * LumoraLinksEditorState. Values travel back through refresh(), which copies the draft into the
 * controls. It reads _colors and _sliders by index, so their order must match its arrays.
 */
#include "features/links/presentation/lumora_links_appearance_section.h"

#include "ui/design_system/controls/lumora_color_field.h"
#include "features/links/presentation/lumora_links_pieces.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "features/links/application/lumora_links_editor_state.h"
#include "features/links/presentation/lumora_links_media_field.h"
#include "features/links/presentation/lumora_links_view_context.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

namespace {

// One preset: its preview, its label (bold when selected) and a check at the
// end when the draft's theme is this preset.
class LinksPresetCard final : public LumoraLinksTile {
public:
    LinksPresetCard(LumoraThemeScope &theme, LumoraLinksThemePreset preset, std::function<void()> onTap)
        : LumoraLinksTile(theme, std::move(onTap)), _preset(std::move(preset))
    {
        // Leaves 12 above and below the 48 high preview. LumoraLinksPresetGrid takes its row
        // height from this value too.
        setFixedHeight(72);
        setAccessibleName(_preset.label);
    }

    const QString &presetId() const { return _preset.id; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const LumoraTheme &theme = themeScope().theme();
        const LumoraPalette &palette = theme.palette();
        const QColor primary = theme.accent();
        // Moved half a pixel inwards so that the 1 pixel outline falls on whole pixels and is not
        // blurred over two.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(isSelected() ? primary : palette.border, 1));
        painter.setBrush(isHovered() ? palette.surfaceHover : palette.surfaceRaised);
        painter.drawRoundedRect(box, 12, 12);

        const QRectF preview(12, (height() - 48) / 2.0, 56, 48);
        painter.setPen(QPen(isSelected() ? primary : palette.border, 1));
        painter.setBrush(QColor(_preset.background));
        painter.drawRoundedRect(preview.adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
        painter.setPen(Qt::NoPen);
        const QRectF surface(preview.center().x() - 16.5, preview.center().y() - 11, 33, 22);
        painter.setBrush(QColor(_preset.surface));
        // A third of the preset's radius keeps the looks distinct at this size: 28 becomes about
        // 9.3 and 8 about 2.7, both below 11, half the height of the surface.
        painter.drawRoundedRect(surface, _preset.radius / 3, _preset.radius / 3);
        painter.setBrush(QColor(_preset.accent));
        painter.drawRoundedRect(QRectF(surface.center().x() - 9, surface.center().y() - 2.5, 18, 5), 3, 3);

        // The preview runs from 12 to 68, so the label starts at 80.
        const qreal textLeft = preview.right() + 12;
        // The check is 18 wide and starts 30 from the right edge. Reserving 42 leaves 12 between
        // label and check, the same as between the check and the edge.
        const qreal textRight = width() - (isSelected() ? 42 : 12);
        const LumoraTextStyle style = theme.textTheme().bodyMedium.withWeight(isSelected() ? 700 : 500);
        // Set before the label is elided, because painter.fontMetrics() measures with the current
        // font and the bold label is wider.
        painter.setFont(style.font(QStringList{theme.fontFamily()}));
        painter.setPen(palette.textPrimary);
        // On a very narrow card the right end could fall left of the start; the width then stays
        // at 0.
        const QRectF label(textLeft, 0, std::max<qreal>(0, textRight - textLeft), height());
        painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(_preset.label, Qt::ElideRight, qRound(label.width())));
        if (isSelected())
            paintLumoraIcon(painter, QRectF(width() - 30, (height() - 18) / 2.0, 18, 18),
                            QStringLiteral("assets/svg/check.svg"), primary);
    }

private:
    LumoraLinksThemePreset _preset;
};

} // namespace

// Rounds for display, with halves going away from zero: 12.5 reads "13 px". The value itself keeps
// its fraction.
QString lumoraLinksPixelText(double value) { return QStringLiteral("%1 px").arg(std::llround(value)); }

LumoraLinksPresetGrid::LumoraLinksPresetGrid(QList<QWidget *> cards, QWidget *parent)
    : QWidget(parent), _cards(std::move(cards))
{
    // The grid becomes the parent of the cards, so Qt deletes them along with it.
    for (QWidget *card : _cards)
        card->setParent(this);
    // With the height-for-width flag a layout asks heightForWidth for the width it gives. Without
    // it the height would come from sizeHint, which is worked out for two columns and is too low
    // for one.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int LumoraLinksPresetGrid::heightForWidth(int width) const
{
    const int perRow = width >= twoColumnWidth ? 2 : 1;
    // Rounds up, so a last row that is not full still counts: three cards at two per row give (3 +
    // 2 - 1) / 2 = 2 rows.
    const int rows = (static_cast<int>(_cards.size()) + perRow - 1) / perRow;
    // The first card stands for all of them, so the cards must share one height.
    const int cardHeight = _cards.isEmpty() ? 0 : _cards.first()->height();
    return rows <= 0 ? 0 : rows * cardHeight + (rows - 1) * gap;
}

QSize LumoraLinksPresetGrid::sizeHint() const { return QSize(twoColumnWidth, heightForWidth(twoColumnWidth)); }

// The width of 0 lets the grid shrink down to one narrow column, while the height follows the
// current width so that the rows still fit.
QSize LumoraLinksPresetGrid::minimumSizeHint() const { return QSize(0, heightForWidth(std::max(width(), 1))); }

void LumoraLinksPresetGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int perRow = columns();
    // The gap comes off before halving. When an odd number of pixels is left, one stays free at
    // the right edge.
    const int cardWidth = perRow == 2 ? (width() - gap) / 2 : width();
    for (int index = 0; index < _cards.size(); ++index) {
        QWidget *card = _cards[index];
        // Cards fill row after row: at two per row, index 3 lands in row 1, column 1.
        const int row = index / perRow;
        const int column = index % perRow;
        card->setGeometry(column * (cardWidth + gap), row * (card->height() + gap), cardWidth, card->height());
    }
    // minimumSizeHint depends on the width, so the parent layout has to ask for it again when a
    // resize changes the number of rows.
    if (minimumHeight() != heightForWidth(width()))
        updateGeometry();
}

LumoraLinksSliderRow::LumoraLinksSliderRow(LumoraThemeScope &theme, const QString &label, double value, double minimum,
                                           double maximum, std::function<void(double)> onChanged, QWidget *parent)
    : QWidget(parent), _slider(new LumoraSlider(theme))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new LumoraText(theme, label, [](const LumoraTextTheme &t) { return t.bodyMedium; },
                                  LumoraTextColor::primary),
                   1);
    // Starts empty; the setValue call at the end of the constructor fills it.
    _value = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                            LumoraTextColor::muted);
    row->addWidget(_value);
    column->addLayout(row);
    // The range goes in before the first setValue, so the starting value is not set against
    // whatever range the slider began with.
    _slider->setRange(minimum, maximum);
    _slider->setAccessibleName(label);
    column->addWidget(_slider);
    // Passes the requested value on and leaves the text alone. The number beside the label changes
    // when setValue is called, so it follows the draft and not the drag.
    connect(_slider, &LumoraSlider::changed, this, [onChanged = std::move(onChanged)](qreal requested) {
        onChanged(requested);
    });
    setValue(value);
}

// Updates slider and text together so that they agree. The slider gets the exact value and the
// text the rounded one: 14.4 shows as "14 px".
void LumoraLinksSliderRow::setValue(double value)
{
    _slider->setValue(value);
    _value->setText(lumoraLinksPixelText(value));
}

QString LumoraLinksSliderRow::shownValue() const { return _value->text(); }

LumoraLinksAppearanceSection::LumoraLinksAppearanceSection(const LumoraLinksViewContext &context,
                                                           LumoraLinksEditorState &state, QWidget *parent)
    : LumoraLinksSectionView(parent), _state(state)
{
    LumoraThemeScope &theme = context.theme;
    const LumoraLinksDraft &draft = state.draft();

    QList<QWidget *> cards;
    for (const LumoraLinksThemePreset &preset : LumoraLinksThemePreset::builtIn()) {
        // The callback holds its own copy of the preset but reaches the state through the
        // section's reference, so the state must outlive the section.
        auto *card = new LinksPresetCard(theme, preset, [this, preset] { _state.applyPreset(preset); });
        _presets << card;
        cards << card;
    }
    _grid = new LumoraLinksPresetGrid(cards);

    struct ColourRow {
        const char *label;
        QString LumoraLinksDraft::*field;
    };
    // This order becomes the order of _colors and must match the colours array in refresh().
    // Otherwise a field would show one colour and edit another.
    const ColourRow colourRows[] = {{"background", &LumoraLinksDraft::background},
                                    {"surface", &LumoraLinksDraft::surface},
                                    {"textColor", &LumoraLinksDraft::textColor},
                                    {"accent", &LumoraLinksDraft::accent}};
    QList<QWidget *> colourFields;
    for (const ColourRow &row : colourRows) {
        auto *field = new LumoraColorField(theme, context.text(row.label));
        field->setValue(draft.*(row.field));
        // Copied out of the row because colourRows ends with the constructor, while the callback
        // runs later.
        QString LumoraLinksDraft::*member = row.field;
        connect(field, &LumoraColorField::changed, this, [this, member](const QString &hex) {
            // The inner function captures hex and member by reference, so it relies on customize
            // running it before returning.
            _state.customize([&](LumoraLinksDraft &edited) { edited.*member = hex; });
        });
        _colors << field;
        colourFields << field;
    }
    _backgroundImage = new LumoraLinksMediaField(context, state, context.text("backgroundImage"), draft.backgroundMediaId,
                                                 [](LumoraLinksDraft &edited, const QString &id) {
                                                     edited.backgroundMediaId = id;
                                                     // No built-in preset has the id "custom", so the
                                                     // next refresh() leaves all cards unselected.
                                                     edited.themeId = QStringLiteral("custom");
                                                 });
    // Placed right after the background colour in the list for the layout, but not in _colors,
    // where it would shift the indices refresh() uses.
    colourFields.insert(1, _backgroundImage);

    struct MetricRow {
        const char *label;
        double LumoraLinksDraft::*field;
        double minimum;
        double maximum;
    };
    // The limits are those that LumoraLinksDraft::fromJson clamps to, so a value within a slider's
    // range comes back unchanged when the draft is read. The order must match the metrics array in
    // refresh().
    const MetricRow metricRows[] = {
        {"radius", &LumoraLinksDraft::radius, LumoraLinksDraft::minRadius, LumoraLinksDraft::maxRadius},
        {"spacing", &LumoraLinksDraft::spacing, LumoraLinksDraft::minSpacing, LumoraLinksDraft::maxSpacing},
        {"buttonHeight", &LumoraLinksDraft::buttonHeight, LumoraLinksDraft::minButtonHeight,
         LumoraLinksDraft::maxButtonHeight},
        {"fontSize", &LumoraLinksDraft::fontSize, LumoraLinksDraft::minFontSize, LumoraLinksDraft::maxFontSize}};
    QList<QWidget *> sliders;
    for (const MetricRow &row : metricRows) {
        double LumoraLinksDraft::*member = row.field;
        auto *slider = new LumoraLinksSliderRow(theme, context.text(row.label), draft.*member, row.minimum, row.maximum,
                                                [this, member](double value) {
                                                    _state.customize([&](LumoraLinksDraft &edited) { edited.*member = value; });
                                                });
        _sliders << slider;
        sliders << slider;
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(LumoraLinksPieces::group(theme, context.text("presets"), context.text("presetsHint"), _grid));
    layout->addWidget(LumoraLinksPieces::group(theme, context.text("colors"), context.text("colorsHint"),
                                               LumoraLinksPieces::column(16, colourFields)));
    layout->addWidget(LumoraLinksPieces::group(theme, context.text("geometry"), context.text("geometryHint"),
                                               LumoraLinksPieces::column(18, sliders)));
    // Marks the card of the draft's theme, which nothing above has done yet.
    refresh();
}

// Asks the cards and not the draft, so the answer is what the last refresh() showed, or "" when no
// card is selected.
QString LumoraLinksAppearanceSection::selectedPreset() const
{
    for (LumoraControl *card : _presets) {
        // The cast holds because the constructor puts nothing but LinksPresetCard objects into
        // _presets.
        auto *typed = static_cast<LinksPresetCard *>(card);
        if (typed->isSelected())
            return typed->presetId();
    }
    return QString();
}

// Copies the whole draft and not just the last change, since one applyPreset alters the theme id,
// four colours and the radius at once.
void LumoraLinksAppearanceSection::refresh()
{
    const LumoraLinksDraft &draft = _state.draft();
    for (LumoraControl *card : _presets) {
        auto *typed = static_cast<LinksPresetCard *>(card);
        // Compares the id alone. A draft whose colours equal a preset's but whose themeId is
        // "custom" selects no card.
        typed->setSelected(typed->presetId() == draft.themeId);
    }
    const QString colours[] = {draft.background, draft.surface, draft.textColor, draft.accent};
    // The loop is bounded by _colors and not by the array, so a further colour row in the
    // constructor needs an entry above as well, or the read would run past its end. The sliders
    // below follow the same rule.
    for (int index = 0; index < _colors.size(); ++index)
        _colors[index]->setValue(colours[index]);
    // Set apart from the colours because the image field is not in _colors.
    _backgroundImage->setMediaId(draft.backgroundMediaId);
    const double metrics[] = {draft.radius, draft.spacing, draft.buttonHeight, draft.fontSize};
    for (int index = 0; index < _sliders.size(); ++index)
        _sliders[index]->setValue(metrics[index]);
}

#include "moc_lumora_links_appearance_section.cpp"
