// Renders every control of the kit in the light and the dark theme, in its
// states, offscreen, into PNG sheets under the test artifacts directory
// (design_system/kit_light.png, design_system/kit_dark.png) for people to
// look at. The checks here are that every state really was reached.
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_checkbox.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_control.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/controls/lumora_progress_bar.h"
#include "ui/design_system/controls/lumora_radio.h"
#include "ui/design_system/controls/lumora_segmented_control.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/controls/lumora_status_dot.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_card.h"
#include "ui/design_system/kit_sheet_layout.h"
#include "support/table_texts.h"
#include "support/virtual_clock.h"

#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

enum class State { rest, hover, pressed, disabled };

// The switch has no default, so a compiler can warn when a new state lacks a name; the empty
// string after it is reached only by a value outside the enum.
QString stateName(State state)
{
    switch (state) {
    case State::rest: return QStringLiteral("rest");
    case State::hover: return QStringLiteral("hover");
    case State::pressed: return QStringLiteral("pressed");
    case State::disabled: return QStringLiteral("disabled");
    }
    return {};
}

// Also the order of the cells in a state row, from left to right.
const QList<State> allStates{State::rest, State::hover, State::pressed, State::disabled};

using Row = KitSheetRow;

using Factory = std::function<QWidget *(LumoraThemeScope &scope)>;

// Collects rows of finished pictures and hands them to the page layout at the end. Widgets live
// only inside capture, so the rows hold images and never a pointer to a control. The scope and the
// holder are kept by reference and must outlive the painter.
class SheetPainter {
public:
    SheetPainter(LumoraThemeScope &scope, QWidget &holder) : _scope(scope), _holder(holder) {}

    // Makes a widget, brings it into a state, renders it over the page background.
    QImage capture(const Factory &make, State state, QSize size = QSize())
    {
        // The factory hands over a new widget without a parent. It is placed in the holder for the
        // capture and deleted at the end, so each call needs a factory that creates afresh.
        QWidget *widget = make(_scope);
        widget->setParent(&_holder);
        widget->move(16, 16);
        // A default QSize is invalid (-1 x -1) and stands for "use the size hint"; any valid size
        // is taken as given.
        widget->resize(size.isValid() ? size : widget->sizeHint());
        widget->show();
        // Delivers the events queued by showing the widget, so that it has settled before input is
        // sent to it.
        QCoreApplication::processEvents();
        const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
        // Null for widgets that are not a LumoraControl. Those are still rendered, but whether
        // they reached the hover or pressed state is not checked.
        auto *control = qobject_cast<LumoraControl *>(widget);
        switch (state) {
        case State::rest: break;
        case State::hover: {
            // The event is sent directly instead of moving the real cursor, so the result does not
            // depend on where the pointer is. Widget and window position are both given as the
            // centre; only the global one is mapped.
            QEnterEvent enter(centre, centre, widget->mapToGlobal(centre));
            QCoreApplication::sendEvent(widget, &enter);
            if (control) {
                EXPECT_TRUE(control->isHovered()) << widget->metaObject()->className();
            }
            break;
        }
        case State::pressed: {
            // A press is preceded by an enter, as with a real mouse. No release follows, so the
            // control is still held down when it is rendered.
            QEnterEvent enter(centre, centre, widget->mapToGlobal(centre));
            QCoreApplication::sendEvent(widget, &enter);
            QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(widget, &press);
            // A slider shows a press as dragging, so it is tried before the general control check,
            // which would ask isPressed instead.
            if (auto *slider = qobject_cast<LumoraSlider *>(widget)) {
                EXPECT_TRUE(slider->isDragging());
            } else if (control) {
                EXPECT_TRUE(control->isPressed()) << widget->metaObject()->className();
            }
            break;
        }
        case State::disabled: widget->setEnabled(false); break;
        }
        // Has to come before the delete and while the state still holds. The cell is filled with
        // the page colour first, so transparent corners blend into the sheet.
        QImage image = renderKitCell(widget, _scope.theme().scaffoldBackground());
        delete widget;
        return image;
    }

    // Adds one row with a cell per state. Every state gets its own widget from the factory, so a
    // hover or press cannot leak into the next cell.
    void stateRow(const QString &title, const Factory &make, QList<State> states = allStates, QSize size = QSize())
    {
        Row row{title, {}};
        for (State state : states)
            row.cells.append({stateName(state), capture(make, state, size)});
        _rows.append(row);
    }

    // Adds one row of different widgets, all at rest, each with its own caption. A given size
    // applies to the whole row; without one every widget takes its own size hint.
    void row(const QString &title, const QList<QPair<QString, Factory>> &items, QSize size = QSize())
    {
        Row row{title, {}};
        for (const auto &[caption, make] : items)
            row.cells.append({caption, capture(make, State::rest, size)});
        _rows.append(row);
    }

    // For rows whose cells are put together outside, because their sizes differ from cell to cell
    // or they involve no widget.
    void addRow(Row row) { _rows.append(std::move(row)); }

    // The title column is at least 240 wide and the page 1500, both in logical units; at the
    // sheets' pixel ratio of 2 the image is 3000 pixels wide.
    QImage compose() const { return composeKitSheet(_scope, _rows, 240, 1500); }

private:
    LumoraThemeScope &_scope;
    QWidget &_holder;
    QList<Row> _rows;
};

// Builds the whole sheet for one theme, with a clock, texts, scope and holder of its own, so the
// light and the dark run share no widget or state. The rows appear on the page in the order they
// are added here.
QImage renderKit(const LumoraTheme &theme)
{
    VirtualClock clock;
    TableTexts texts;
    LumoraThemeScope scope(clock, texts, theme);
    // With animations on, a cell could be caught halfway between two looks, as the clock here is
    // never advanced.
    scope.setAnimationsEnabled(false);
    QWidget holder;
    holder.resize(600, 300);
    holder.show();
    holder.activateWindow();
    // Waits for the window to become active before the first capture. This is an expectation, not
    // an assertion, so a failure is reported and the sheet is still drawn.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&holder));
    SheetPainter sheet(scope, holder);
    const QString add = lumoraIconAsset(QStringLiteral("add"));

    const QList<QPair<QString, LumoraButtonVariant>> variants{{QStringLiteral("primary"), LumoraButtonVariant::primary},
                                                              {QStringLiteral("secondary"), LumoraButtonVariant::secondary},
                                                              {QStringLiteral("ghost"), LumoraButtonVariant::ghost},
                                                              {QStringLiteral("danger"), LumoraButtonVariant::danger}};
    for (const auto &[name, variant] : variants) {
        // `variant = variant` copies the structured binding into an ordinary captured variable,
        // because capturing such a binding directly is not allowed before C++20.
        sheet.stateRow(QStringLiteral("LumoraButton %1").arg(name), [variant = variant, add](LumoraThemeScope &s) {
            auto *b = new LumoraButton(s, QStringLiteral("Add widget"), variant);
            b->setLeadingIcon(add);
            return b;
        });
    }
    sheet.stateRow(QStringLiteral("LumoraButton small, trailing icon"), [](LumoraThemeScope &s) {
        auto *b = new LumoraButton(s, QStringLiteral("More"), LumoraButtonVariant::secondary, LumoraButtonSize::small);
        b->setTrailingIcon(lumoraIconAsset(QStringLiteral("chevron")), -90);
        return b;
    });
    sheet.row(QStringLiteral("LumoraButton expand (260 wide)"),
              {{QStringLiteral("primary"),
                [](LumoraThemeScope &s) {
                    // An expanding button is only worth seeing when it is wider than its content,
                    // so this row fixes the size at 260 x 40.
                    auto *b = new LumoraButton(s, QStringLiteral("Continue"), LumoraButtonVariant::primary);
                    b->setExpand(true);
                    b->setTrailingIcon(lumoraIconAsset(QStringLiteral("arrow")));
                    return b;
                }},
               {QStringLiteral("secondary, label cut"),
                [](LumoraThemeScope &s) {
                    // The label is meant to be too long for 260 with an icon beside it, so that
                    // the sheet shows how it is shortened.
                    auto *b = new LumoraButton(s, QStringLiteral("Open the widget settings of the chat overlay"),
                                               LumoraButtonVariant::secondary);
                    b->setExpand(true);
                    b->setLeadingIcon(lumoraIconAsset(QStringLiteral("settings")));
                    return b;
                }}},
              QSize(260, 40));
    sheet.row(QStringLiteral("LumoraButton icon only"),
              {{QStringLiteral("icon only"),
                [add](LumoraThemeScope &s) {
                    // An empty label with an icon is the case shown here; the row passes an
                    // invalid size, so the button's own size hint decides the shape.
                    auto *b = new LumoraButton(s, QString(), LumoraButtonVariant::secondary);
                    b->setLeadingIcon(add);
                    return b;
                }}},
              QSize());
    for (const auto &[name, variant] : variants) {
        sheet.stateRow(QStringLiteral("LumoraIconButton %1").arg(name), [variant = variant](LumoraThemeScope &s) {
            return new LumoraIconButton(s, lumoraIconAsset(QStringLiteral("settings")), QStringLiteral("Settings"),
                                        variant);
        });
    }
    // Off and on are separate rows of four states each, so the two values can be compared in every
    // state.
    for (const bool on : {false, true}) {
        const QString suffix = on ? QStringLiteral("on (checked)") : QStringLiteral("off");
        sheet.stateRow(QStringLiteral("LumoraSwitch ") + suffix, [on](LumoraThemeScope &s) {
            auto *w = new LumoraSwitch(s);
            w->setValue(on);
            return w;
        });
        sheet.stateRow(QStringLiteral("LumoraCheckbox ") + suffix, [on](LumoraThemeScope &s) {
            auto *w = new LumoraCheckbox(s);
            w->setValue(on);
            return w;
        });
        // The radio is set through setSelected where the switch and the checkbox use setValue, and
        // its caption differs accordingly.
        sheet.stateRow(QStringLiteral("LumoraRadio ") + (on ? QStringLiteral("selected") : QStringLiteral("off")),
                       [on](LumoraThemeScope &s) {
                           auto *w = new LumoraRadio(s);
                           w->setSelected(on);
                           return w;
                       });
    }
    sheet.stateRow(
        QStringLiteral("LumoraSegmentedControl"),
        [](LumoraThemeScope &s) {
            auto *w = new LumoraSegmentedControl(s);
            w->setLabels({QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("System")});
            w->setValue(1);
            return w;
        },
        allStates, QSize(260, 38));
    // The hover and the press land in the middle of the 180 wide slider, at 90, and not on the
    // place of the value 35. The pressed cell is checked through isDragging.
    sheet.stateRow(
        QStringLiteral("LumoraSlider 35 %"),
        [](LumoraThemeScope &s) {
            auto *w = new LumoraSlider(s);
            w->setRange(0, 100);
            w->setValue(35);
            return w;
        },
        allStates, QSize(180, 24));
    // The last value lies beyond the full bar on purpose. Nothing is asserted about it; the sheet
    // shows whether it looks like 1.
    sheet.row(QStringLiteral("LumoraProgressBar"),
              {{QStringLiteral("0"), [](LumoraThemeScope &s) { auto *w = new LumoraProgressBar(s, 6); w->setValue(0); return w; }},
               {QStringLiteral("0.35"), [](LumoraThemeScope &s) { auto *w = new LumoraProgressBar(s, 6); w->setValue(0.35); return w; }},
               {QStringLiteral("1.4 (clamped)"), [](LumoraThemeScope &s) { auto *w = new LumoraProgressBar(s, 6); w->setValue(1.4); return w; }}},
              QSize(180, 6));
    // Gathered in a list first, since the tones come from a loop while the chips with a dot and an
    // icon are written out by hand.
    QList<QPair<QString, Factory>> chips;
    for (const auto tone : {LumoraChipTone::neutral, LumoraChipTone::accent, LumoraChipTone::success,
                            LumoraChipTone::warning, LumoraChipTone::danger, LumoraChipTone::info}) {
        chips.append({toName(tone), [tone](LumoraThemeScope &s) { return new LumoraChip(s, toName(tone), tone); }});
    }
    chips.append({QStringLiteral("leading dot"), [](LumoraThemeScope &s) {
                      auto *c = new LumoraChip(s, QStringLiteral("Live"), LumoraChipTone::success);
                      // The dot takes its colour from the scope passed to the factory, so it
                      // follows the light or dark theme being rendered.
                      c->setLeading(new LumoraStatusDot(s.palette().success));
                      return c;
                  }});
    chips.append({QStringLiteral("icon"), [](LumoraThemeScope &s) {
                      auto *c = new LumoraChip(s, QStringLiteral("3 gifts"), LumoraChipTone::accent);
                      c->setIcon(lumoraIconAsset(QStringLiteral("gift")));
                      return c;
                  }});
    sheet.row(QStringLiteral("LumoraChip"), chips);
    sheet.row(QStringLiteral("LumoraStatusDot, LumoraIconTile, LumoraSpinner"),
              {{QStringLiteral("dot success"), [](LumoraThemeScope &s) { return new LumoraStatusDot(s.palette().success); }},
               {QStringLiteral("dot danger"), [](LumoraThemeScope &s) { return new LumoraStatusDot(s.palette().danger); }},
               {QStringLiteral("tile accent"), [](LumoraThemeScope &s) { return new LumoraIconTile(s, lumoraIconAsset(QStringLiteral("widgets")), 48, 24); }},
               {QStringLiteral("tile warning"), [](LumoraThemeScope &s) {
                    auto *t = new LumoraIconTile(s, lumoraIconAsset(QStringLiteral("warning")), 40, 20);
                    t->setColor(s.palette().warning);
                    return t;
                }},
               {QStringLiteral("tile twitch"), [](LumoraThemeScope &s) { return new LumoraIconTile(s, lumoraIconAsset(QStringLiteral("twitch")), 40, 20); }},
               {QStringLiteral("spinner 16"), [](LumoraThemeScope &s) { return new LumoraSpinner(s, 16); }},
               {QStringLiteral("spinner 32"), [](LumoraThemeScope &s) { return new LumoraSpinner(s, 32); }}});
    // Both cards get the same 260 x 100, so the accent stripe is the only difference in the frame
    // itself.
    sheet.row(QStringLiteral("LumoraCard"),
              {{QStringLiteral("plain"), [](LumoraThemeScope &s) {
                    auto *c = new LumoraCard(s);
                    c->setContent(new QLabel(QStringLiteral("Chat behaviour\nHow messages are shown.")));
                    return c;
                }},
               {QStringLiteral("accent stripe"), [](LumoraThemeScope &s) {
                    auto *c = new LumoraCard(s);
                    c->setAccentStripe(true);
                    c->setContent(new QLabel(QStringLiteral("Pinned message\nStays on top.")));
                    return c;
                }}},
              QSize(260, 100));
    QList<QPair<QString, Factory>> toastCards;
    for (const auto tone : {LumoraToastTone::info, LumoraToastTone::success, LumoraToastTone::warning,
                            LumoraToastTone::error}) {
        toastCards.append({toName(tone), [tone](LumoraThemeScope &s) {
                               // The warning alone gets a long text, so one card shows wrapped
                               // lines next to the short ones.
                               const QString text = tone == LumoraToastTone::warning
                                   ? QStringLiteral("The connection to Twitch was lost. Lumora Desk is reconnecting "
                                                    "and will catch up on missed chat.")
                                   : QStringLiteral("Settings saved");
                               auto *card = new LumoraToastCard(s, {QStringLiteral("toast-1"), text, tone},
                                                                QStringLiteral("Dismiss notification"));
                               card->enter();
                               // Width comes first because the height depends on it: the narrower
                               // the card, the more lines its text takes.
                               const int w = card->widthFor(360);
                               card->resize(w, card->heightFor(w));
                               // Setting a null effect removes and deletes whatever effect the
                               // card carries, so none can alter its look in the picture.
                               card->setGraphicsEffect(nullptr);
                               return card;
                           }});
    }
    Row toastRow{QStringLiteral("LumoraToastCard"), {}};
    for (const auto &[caption, make] : toastCards) {
        // The factory gives each card its size, but capture would replace it by the size hint when
        // none is passed. A throwaway card is therefore built just to read the size, then deleted
        // by hand as it has no parent.
        QWidget *probe = make(scope);
        const QSize size = probe->size();
        delete probe;
        toastRow.cells.append({caption, sheet.capture(make, State::rest, size)});
    }
    sheet.addRow(toastRow);

    Row icons{QStringLiteral("Icons (24 px, textPrimary)"), {}};
    // Icons are painted straight into an image, without a widget, so they bypass capture and its
    // states.
    for (const QString &name : lumoraIconNames()) {
        // 48 x 48 real pixels. With the pixel ratio set to 2 the painter still works in 24 x 24
        // units, which is why the rectangle below is 24 wide.
        QImage image(QSize(24, 24) * kitSheetPixelRatio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(kitSheetPixelRatio);
        image.fill(scope.theme().scaffoldBackground());
        QPainter painter(&image);
        paintLumoraIcon(painter, QRectF(0, 0, 24, 24), lumoraIconAsset(name), scope.palette().textPrimary);
        // The painter has to let go of the image before it is copied into the row.
        painter.end();
        icons.cells.append({name, image});
    }
    sheet.addRow(icons);
    return sheet.compose();
}

// Renders both themes with the same accent and writes them as PNG files. The pictures are for the
// eye, so only rough properties are asserted here; the states themselves are checked during
// capture.
TEST(LumoraKitSheet, RendersEveryControlInLightAndDark)
{
    // Must precede rendering, because captions and labels are measured with the theme's fonts and
    // the layout follows from those widths.
    loadLumoraFonts();
    const QDir dir(kitSheetDirectory());
    // mkpath creates missing parent folders and also succeeds when the folder already exists, so
    // repeated runs write to the same place.
    ASSERT_TRUE(QDir().mkpath(dir.path()));
    const QColor accent(0xA7, 0x8B, 0xFA);
    const QImage light = renderKit(LumoraTheme::light(accent));
    const QImage dark = renderKit(LumoraTheme::dark(accent));
    ASSERT_FALSE(light.isNull());
    // The themes should differ in colour only. A size difference means that some control or text
    // is measured differently in one of them.
    EXPECT_EQ(light.size(), dark.size());
    // Counted in real pixels, so 1000 is 500 logical units; a sheet that lost most of its rows
    // would fall below it.
    EXPECT_GT(light.height(), 1000);
    EXPECT_NE(light, dark);
    for (const auto &[name, image] : {std::pair{QStringLiteral("kit_light.png"), light},
                                      std::pair{QStringLiteral("kit_dark.png"), dark}}) {
        const QString path = dir.filePath(name);
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        // A floor in bytes, to catch a file that was saved but holds next to nothing.
        EXPECT_GT(QFileInfo(path).size(), 20000) << path.toStdString();
    }
}

} // namespace
