/*
 * Shows the themes a widget can use and reports what the user picks. The section's constructor
 * shows one of three things: a loading text, an empty text or a wrapping row of theme cards, with
 * the import and export tools below. For each card, widgetThemeIsSelected compares the theme with
 * the widget's current configuration, and the card draws itself from that answer. Cards and
 * buttons change no configuration themselves; they call the functions given in the inputs. The
 * reset action is a separate small link with a callback of its own.
 */
#include "features/widgets/presentation/editors/widget_theme_section.h"
#include "ui/design_system/accessibility/lumora_accessible.h"

#include "features/widgets/presentation/widgets/widget_editor_group.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_wrap_layout.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/localization/translator.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// Imported and other themes are told apart in different ways, because an imported theme can be
// recorded by its installed id or merely by its content.
bool widgetThemeIsSelected(const WidgetThemeDescriptor &descriptor, const WidgetThemeConfig &config)
{
    if (descriptor.isImported()) {
        // An installed id settles the matter alone: with "a" in the configuration, the imported
        // theme "a" is selected and "b" is not, whatever their CSS.
        if (config.installedThemeId())
            return *config.installedThemeId() == descriptor.id;
        // Without an installed id, an imported theme matches by content: the configuration must
        // name the default theme and carry the same CSS and the same composition.
        return config.themeId() == QLatin1String(WidgetThemeConfig::defaultThemeId) &&
               config.customCss() == descriptor.customCss && config.compositionJson() == descriptor.compositionJson;
    }
    // A theme that is not imported must match by id with no installed theme set and no CSS of the
    // user's own. CSS made up of spaces counts as none, but any other text means that no such
    // theme is shown as selected.
    return !config.installedThemeId() && config.themeId() == descriptor.id &&
           (!config.customCss() || config.customCss()->trimmed().isEmpty());
}

// onTap may be empty; both the accessible action and the mouse handler check it before calling.
WidgetThemeResetAction::WidgetThemeResetAction(LumoraThemeScope &theme, const Translator &translator,
                                               std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), _onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("theme-reset"));
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 4, 2, 4);
    layout->addWidget(new LumoraText(theme, translator.text(QStringLiteral("ui.resetToThemeDefault_7a1597")),
                                     [](const LumoraTextTheme &t) { return t.labelSmall.withWeight(600); },
                                     LumoraTextColor::accent));
    // Keeps the widget at its size hint, so the area that reacts to a click is the text and its
    // small margins rather than the full width of a layout.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A link named by its words.
    lumoraDescribe(this, [this] {
        // The facts are built on each call, so the name follows the text shown at that time.
        LumoraAccessibleFacts facts;
        facts.role = QAccessible::Link;
        facts.name = lumoraShownText(*this);
        facts.leaf = true;
        return facts;
    }, [this] {
        if (_onTap)
            _onTap();
    });
}

void WidgetThemeResetAction::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must happen inside the widget, so pressing and then dragging off before letting
    // go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
        _onTap();
}

// The selection is taken at construction: it decides here whether the check icon is made, and
// _selected later steers the painting and the accessible state. onDelete is used only for imported
// themes.
WidgetThemeOptionCard::WidgetThemeOptionCard(LumoraThemeScope &theme, const Translator &translator,
                                             const WidgetThemeDescriptor &descriptor, bool selected,
                                             std::function<void()> onSelect, std::function<void()> onDelete,
                                             QWidget *parent)
    : QWidget(parent), _theme(theme), _onSelect(std::move(onSelect)), _selected(selected)
{
    setObjectName(QStringLiteral("theme-") + descriptor.id);
    // A fixed width lets the cards wrap evenly: with the section's 12 px gaps, two need 192 + 12 +
    // 192 = 396 px. Inside the margins, 168 px remain for the content.
    setFixedWidth(192);
    setCursor(Qt::PointingHandCursor);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    auto *topRow = new QWidget;
    // Every card keeps the height of one with a delete button.
    topRow->setFixedHeight(28);
    auto *top = new QHBoxLayout(topRow);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(6);
    auto *name = new LumoraText(theme, descriptor.name, [](const LumoraTextTheme &t) { return t.bodyMedium.withWeight(700); },
                                LumoraTextColor::primary);
    name->setObjectName(QStringLiteral("theme-name"));
    // Ignoring the width hint stops a long name from asking for more room than the card has; the
    // stretch of 1 then gives the name what the icons leave over.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(name, 1);
    if (selected) {
        auto *check = new LumoraSvgIcon(QStringLiteral("assets/svg/check.svg"), 16, theme.accent());
        check->setObjectName(QStringLiteral("selected"));
        top->addWidget(check);
    }
    // A radio button named by the theme's name, checked while selected; the
    // delete button of an imported theme is read inside it.
    QPointer<QWidget> kept;
    if (descriptor.isImported()) {
        auto *remove = new LumoraIconButton(theme, QStringLiteral("assets/svg/trash.svg"),
                                            translator.text(QStringLiteral("ui.deleteImportedTheme_77a58d")),
                                            LumoraButtonVariant::ghost, LumoraButtonSize::small);
        remove->setObjectName(QStringLiteral("delete"));
        // onDelete is moved into the button's handler, so it must not be used after this point in
        // the constructor.
        connect(remove, &LumoraIconButton::clicked, this, [onDelete = std::move(onDelete)] {
            if (onDelete)
                onDelete();
        });
        top->addWidget(remove);
        // A QPointer becomes null when the button is destroyed, so the accessible description
        // below never holds a dangling pointer to it.
        kept = remove;
    }
    lumoraDescribe(this, [this, name, kept] {
        LumoraAccessibleFacts facts;
        facts.role = QAccessible::RadioButton;
        facts.name = name->text();
        facts.checkable = true;
        // Read when the facts are asked for, not when the description is registered.
        facts.checked = _selected;
        facts.leaf = true;
        if (kept)
            facts.keptChildren = {kept};
        return facts;
    }, [this] {
        // Leads to the same callback as a mouse click on the card, with the same check for an
        // empty function.
        if (_onSelect)
            _onSelect();
    });
    column->addWidget(topRow);
    auto *author = new LumoraText(theme, translator.text(QStringLiteral("ui.themeAuthor"),
                                                         {{QStringLiteral("author"), descriptor.author}}),
                                  [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
    // As with the name, a long author text must not push against the fixed width.
    author->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(author);
    LumoraChipTone tone = LumoraChipTone::info;
    // The default flag is tested first, so it decides the label and the neutral tone even before
    // the imported check. The two other cases keep the info tone set above.
    if (descriptor.isDefault) {
        _sourceLabel = translator.text(QStringLiteral("ui.default_c18920"));
        tone = LumoraChipTone::neutral;
    } else if (descriptor.isImported()) {
        _sourceLabel = translator.text(QStringLiteral("ui.custom_63d55e"));
    } else {
        // The product's own catalogs sign their themes with the brand.
        _sourceLabel = QStringLiteral("LUMORA");
    }
    auto *chip = new LumoraChip(theme, _sourceLabel, tone);
    chip->setObjectName(QStringLiteral("source"));
    column->addWidget(chip, 0, Qt::AlignLeft);
    // paintEvent reads the colours afresh each time, so a repaint is enough to follow a theme
    // change. qOverload<> picks the update() that takes no arguments.
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

// Draws the rounded background and border beneath the child widgets.
void WidgetThemeOptionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const LumoraPalette &palette = _theme.palette();
    QColor fill = palette.surfaceHover;
    QColor border = palette.border;
    // A selected card uses the accent colour for both parts, at 12% opacity for the fill and 56%
    // for the border, so the text stays readable over it.
    if (_selected) {
        fill = _theme.accent();
        fill.setAlphaF(0.12f);
        border = _theme.accent();
        border.setAlphaF(0.56f);
    }
    QPainterPath path;
    // The half pixel inset centres the 1 px pen on whole pixels: on a card 192 px wide the path
    // runs from 0.5 to 191.5, so the stroke covers 0 to 1 and 191 to 192 and is not cut off at the
    // edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(path, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
}

void WidgetThemeOptionCard::mouseReleaseEvent(QMouseEvent *event)
{
    // As in the reset action, only a left button release within the card selects it. A card that
    // is already selected still reports the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onSelect)
        _onSelect();
}

// Reads inputs only while it runs; whatever a later click needs is copied into the handlers, so
// inputs need not outlive this call.
WidgetThemeSection::WidgetThemeSection(LumoraThemeScope &theme, const Translator &translator, const WidgetThemeSectionInputs &inputs,
                                       QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("theme-section"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new LumoraCard(theme);
    outer->addWidget(card);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new LumoraText(theme, translator.text(QStringLiteral("ui.theme_a797e3")),
                                     [](const LumoraTextTheme &t) { return t.titleSmall; }, LumoraTextColor::primary));
    column->addSpacing(4);
    auto *chosenFor = new LumoraText(theme, translator.text(QStringLiteral("ui.themeChosenFor"),
                                                            {{QStringLiteral("widget"), inputs.widgetName}}),
                                     [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
    chosenFor->setWrap(true);
    column->addWidget(chosenFor);
    column->addSpacing(12);

    // Adds one muted line in place of the cards. It captures local variables by reference and is
    // therefore used only within this constructor.
    const auto stateText = [&](const char *key) {
        auto *text = new LumoraText(theme, translator.text(QString::fromLatin1(key)),
                                    [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
        text->setObjectName(QStringLiteral("themes-state"));
        text->setWrap(true);
        column->addWidget(text);
    };
    // Loading is tested first, so themes already in the list are not shown until loading ends.
    if (inputs.isLoading) {
        stateText("ui.loadingThemes_473d7a");
    } else if (inputs.themes.isEmpty()) {
        stateText("ui.noThemesAreAvailableForThisWidget_6ff90b");
    } else {
        auto *cards = new QWidget;
        auto *flow = new LumoraWrapLayout(Qt::AlignLeft, 12, 12, cards);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const WidgetThemeDescriptor &descriptor : inputs.themes) {
            // Copies the descriptor, since the loop variable refers to an element of inputs.themes
            // that may be gone by the time of the click.
            const auto select = [onSelect = inputs.onSelect, descriptor] {
                if (onSelect)
                    onSelect(descriptor);
            };
            const auto remove = [onDelete = inputs.onDeleteImported, descriptor] {
                if (onDelete)
                    onDelete(descriptor);
            };
            // Each card gets a delete handler, but a card connects it only when its descriptor is
            // imported.
            auto *option = new WidgetThemeOptionCard(theme, translator, descriptor,
                                                     widgetThemeIsSelected(descriptor, inputs.theme), select, remove);
            flow->addWidget(option);
            // Keeps the cards in the order of inputs.themes; the list stays empty in the loading
            // and empty states.
            _cards.append(option);
        }
        column->addWidget(cards);
    }

    column->addSpacing(12);
    column->addWidget(new WidgetSettingDivider(theme));
    column->addSpacing(8);
    auto *tools = new QHBoxLayout;
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(8);
    auto *layers = new LumoraSvgIcon(QStringLiteral("assets/svg/layers.svg"), 16, theme.palette().textPrimary);
    // The icon is given a fixed colour when made, so it has to be recoloured on a theme change.
    // With the icon as context, the connection ends when the icon is destroyed.
    connect(&theme, &LumoraThemeScope::changed, layers,
            [layers, &theme] { layers->setColor(theme.palette().textPrimary); });
    tools->addWidget(layers);
    tools->addWidget(new LumoraText(theme, translator.text(QStringLiteral("ui.themeTools_a79873")),
                                    [](const LumoraTextTheme &t) { return t.labelLarge; }, LumoraTextColor::primary));
    // The stretch pushes the note for theme authors to the right edge.
    tools->addStretch(1);
    tools->addWidget(new LumoraText(theme, translator.text(QStringLiteral("ui.forThemeAuthors_c42e9f")),
                                    [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted));
    column->addLayout(tools);
    column->addSpacing(4);
    auto *explanation = new LumoraText(theme, translator.text(QStringLiteral("ui.importALumoraThemePackageOrExport_f19b4d")),
                                       [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
    explanation->setWrap(true);
    column->addWidget(explanation);
    column->addSpacing(12);
    auto *buttons = new QWidget;
    // A wrapping layout moves the second button to a new line when a narrow panel or long
    // translations leave too little room.
    auto *buttonFlow = new LumoraWrapLayout(Qt::AlignLeft, 8, 8, buttons);
    buttonFlow->setContentsMargins(0, 0, 0, 0);
    auto *import = new LumoraButton(theme, translator.text(QStringLiteral("ui.importTheme_42c00e")),
                                    LumoraButtonVariant::secondary, LumoraButtonSize::small);
    import->setLeadingIcon(QStringLiteral("assets/svg/download.svg"), 180);
    import->setObjectName(QStringLiteral("import-theme"));
    auto *exportTemplate = new LumoraButton(theme, translator.text(QStringLiteral("ui.exportTemplate_471680")),
                                            LumoraButtonVariant::ghost, LumoraButtonSize::small);
    exportTemplate->setLeadingIcon(QStringLiteral("assets/svg/download.svg"));
    exportTemplate->setObjectName(QStringLiteral("export-template"));
    // The callback is copied into the handler and checked on each click, so a host that gives none
    // gets a button that does nothing.
    connect(import, &LumoraButton::clicked, this, [onImport = inputs.onImport] {
        if (onImport)
            onImport();
    });
    connect(exportTemplate, &LumoraButton::clicked, this, [onExport = inputs.onExport] {
        if (onExport)
            onExport();
    });
    buttonFlow->addWidget(import);
    buttonFlow->addWidget(exportTemplate);
    column->addWidget(buttons);
    card->setContent(content);
}

#include "moc_widget_theme_section.cpp"
