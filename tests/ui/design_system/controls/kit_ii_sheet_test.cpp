// Renders every control of the second half of the kit (inputs, select,
// dialogs and the modal layer, page frame, menus, pickers, workspace panels
// and the live list) in the light and the dark theme into PNG sheets under
// the test artifacts directory (design_system/kit_ii_light.png and
// kit_ii_dark.png) for people to look at. The checks here are that each cell
// really drew something and that the states asked for were reached.
#include "ui/design_system/controls/lumora_action_menu.h"
#include "ui/design_system/controls/lumora_animated_list.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_card.h"
#include "ui/design_system/controls/lumora_color_field.h"
#include "ui/design_system/controls/lumora_color_picker_dialog.h"
#include "ui/design_system/controls/lumora_color_picker_preview.h"
#include "ui/design_system/controls/lumora_color_picker_slider.h"
#include "ui/design_system/controls/lumora_color_preset.h"
#include "ui/design_system/controls/lumora_confirmation_dialog.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_field_label.h"
#include "ui/design_system/controls/lumora_font_field.h"
#include "ui/design_system/controls/lumora_font_picker_dialog.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_modal_layer.h"
#include "ui/design_system/controls/lumora_number_field.h"
#include "ui/design_system/controls/lumora_page_actions.h"
#include "ui/design_system/controls/lumora_page_header.h"
#include "ui/design_system/controls/lumora_page_shell.h"
#include "ui/design_system/controls/lumora_section_title.h"
#include "ui/design_system/controls/lumora_select.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/controls/lumora_workspace_action_button.h"
#include "ui/design_system/controls/lumora_workspace_count_badge.h"
#include "ui/design_system/controls/lumora_workspace_divider.h"
#include "ui/design_system/controls/lumora_workspace_icon_button.h"
#include "ui/design_system/controls/lumora_workspace_panel.h"
#include "ui/design_system/controls/lumora_workspace_toggle.h"
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/fonts/empty_font_registry.h"
#include "ui/design_system/fonts/windows_font_catalog.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/kit_sheet_layout.h"
#include "support/table_texts.h"
#include "support/virtual_clock.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Cell = KitSheetCell;

// Gathers the pictures of one sheet. shot() and render() turn a widget into an image, add() keeps
// a titled row of such images, and compose() lays the kept rows out as one picture. The scope and
// the window are held by reference, so both must outlive the object. Images are made while the
// arguments of add() are evaluated, so a row holds finished pictures and no live widgets.
class Sheet {
public:
    Sheet(LumoraThemeScope &scope, QWidget &window) : _scope(scope), _window(window) {}

    // Renders a widget placed on the window at `size` (else its size hint).
    QImage shot(QWidget *widget, QSize size = QSize(), const std::function<void(QWidget *)> &prepare = {})
    {
        // Callers create most widgets without a parent. setParent() hides the widget it moves, so
        // the show() below is needed before anything can be drawn.
        if (widget->parentWidget() != &_window)
            widget->setParent(&_window);
        widget->move(16, 16);
        // The default QSize() is -1 by -1 and so not valid, which selects the size hint.
        // QSize(220, 40) is valid and is used as given.
        QSize wanted = size.isValid() ? size : widget->sizeHint();
        // Height follows width only when the size came from the hint. A caller that passes its own
        // size must work out the height itself, as the cells with three lines do with
        // heightForWidth(260).
        if (!size.isValid() && widget->hasHeightForWidth())
            wanted.setHeight(widget->heightForWidth(wanted.width()));
        widget->resize(wanted);
        widget->show();
        // Pending show, resize and layout events are delivered first, so that prepare() meets a
        // visible widget with its final geometry. Focus and the hover position both depend on
        // that.
        QCoreApplication::processEvents();
        if (prepare)
            prepare(widget);
        // A second round delivers what prepare() posted, such as layout requests, before the
        // picture is taken.
        QCoreApplication::processEvents();
        QImage image = render(widget);
        // The widget is destroyed at once, so the next shot starts on a window without it. A
        // caller must not use its pointer afterwards, and a popup that belongs to the widget has
        // to be rendered inside prepare(), while its owner still lives.
        delete widget;
        return image;
    }

    // Leaves the widget alive, unlike shot(), which makes it fit for popups and dialog surfaces
    // that something else owns. A blank picture is reported with the widget's class name, but as
    // an expectation and not an assertion, so the remaining cells are still drawn.
    QImage render(QWidget *widget)
    {
        QImage image = renderKitCell(widget, _scope.theme().scaffoldBackground());
        EXPECT_TRUE(drewSomething(image)) << widget->metaObject()->className();
        return image;
    }

    // Rows keep the order of the calls. The list is taken by value and moved in, so a temporary
    // list of cells is not copied again.
    void add(const QString &title, QList<Cell> cells) { _rows.append({title, std::move(cells)}); }

    QImage compose() const { return composeKitSheet(_scope, _rows, 220, 1600); }

private:
    // Tells a drawn picture from a flat one by looking for a pixel that differs from the top left
    // one. A widget that painted nothing leaves one colour throughout and gives false.
    static bool drewSomething(const QImage &image)
    {
        // Must come before pixel(0, 0), which has no pixel to read in a null image.
        if (image.isNull())
            return false;
        const QRgb first = image.pixel(0, 0);
        // Every second pixel of every second row is enough, as a mark two pixels wide and two high
        // covers one of them. A 220 by 40 image needs at most 110 x 20 = 2200 reads, and the first
        // difference ends the search.
        for (int y = 0; y < image.height(); y += 2) {
            for (int x = 0; x < image.width(); x += 2) {
                if (image.pixel(x, y) != first)
                    return true;
            }
        }
        return false;
    }

    LumoraThemeScope &_scope;
    QWidget &_window;
    QList<KitSheetRow> _rows;
};

// Puts a widget into its hover state without moving the real cursor, so the result does not depend
// on where the mouse is. sendEvent() delivers before it returns, which is why the event can live
// on the stack.
void hover(QWidget *widget)
{
    // Dividing by 2.0 keeps the half pixel: a width of 25 gives 12.5, where whole numbers would
    // give 12. The same point serves as local and scene position, and only the global one is
    // mapped.
    const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
    QEnterEvent enter(centre, centre, widget->mapToGlobal(centre));
    QCoreApplication::sendEvent(widget, &enter);
}

// Stands in for real content in a dialog or a page. The fixed size makes the space it asks for
// independent of the font, and the label is returned without a parent, for the caller to place.
QWidget *box(int width, int height, const QString &text, LumoraThemeScope &scope)
{
    auto *label = new LumoraText(
        scope, text, [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(width, height);
    return label;
}

// Draws the whole sheet for one theme and returns it as an image. The order of the locals matters:
// they are destroyed in reverse, so the window and the widgets left on it go before the scope, and
// the scope goes before the clock and the texts it was given.
QImage renderKit(const LumoraTheme &theme)
{
    VirtualClock clock;
    TableTexts texts;
    LumoraThemeScope scope(clock, texts, theme);
    // Nothing in this function advances the virtual clock, so a transition timed by it would stay
    // at its start. With animations off, the hover, focus and open cells need no frames to reach
    // their look.
    scope.setAnimationsEnabled(false);
    QWidget window;
    window.resize(900, 820);
    window.show();
    // The focused cells need an active window: setFocus() on a child of an inactive window does
    // not make it the focus widget of the application.
    QApplication::setActiveWindow(&window);
    Sheet sheet(scope, window);
    // One catalog serves the font field and the font dialog further down. It owns the registry it
    // is given and lives until the function returns, after both have been drawn.
    WindowsFontCatalog fonts(std::make_unique<EmptyFontRegistry>());

    // Inputs.
    const auto input = [&](const std::function<void(LumoraInput *)> &setup) {
        // The setup runs before the field has a window, which suits text, icons and errors. Focus
        // and hover need a shown widget and are therefore left to the prepare step of shot().
        auto *field = new LumoraInput(scope);
        field->setPlaceholder(QStringLiteral("Search viewers"));
        setup(field);
        return field;
    };
    sheet.add(QStringLiteral("LumoraInput"),
              {{QStringLiteral("rest"), sheet.shot(input([](LumoraInput *) {}), QSize(220, 40))},
               {QStringLiteral("hover"), sheet.shot(input([](LumoraInput *) {}), QSize(220, 40), [](QWidget *w) { hover(w); })},
               {QStringLiteral("focused"), sheet.shot(input([](LumoraInput *i) { i->setText(QStringLiteral("nova")); }),
                                                      QSize(220, 40), [](QWidget *w) {
                                                          auto *i = static_cast<LumoraInput *>(w);
                                                          // Focus goes to the editor inside the control, while
                                                          // the check below asks the control itself. This also
                                                          // covers the way the control learns of its editor's
                                                          // focus.
                                                          i->editor()->setFocus();
                                                          EXPECT_TRUE(i->isFocused());
                                                      })},
               {QStringLiteral("error"), sheet.shot(input([](LumoraInput *i) {
                                                        i->setText(QStringLiteral("nova!!"));
                                                        // The error cell is 60 high where the others are 40,
                                                        // which leaves room for the message under the field.
                                                        i->setErrorText(QStringLiteral("Only letters and digits"));
                                                    }),
                                                    QSize(220, 60))},
               {QStringLiteral("disabled"),
                sheet.shot(input([](LumoraInput *i) { i->setEnabled(false); }), QSize(220, 40))}});
    sheet.add(QStringLiteral("LumoraInput slots, prefix, lines"),
              {{QStringLiteral("icons"), sheet.shot(input([](LumoraInput *i) {
                                                        i->setLeadingIcon(QStringLiteral("assets/svg/search.svg"));
                                                        i->setTrailingIcon(QStringLiteral("assets/svg/close.svg"));
                                                        i->setText(QStringLiteral("Segoe"));
                                                    }),
                                                    QSize(220, 40))},
               {QStringLiteral("prefix"), sheet.shot(input([](LumoraInput *i) {
                                                         i->setPrefixText(QStringLiteral("https://"));
                                                         i->setText(QStringLiteral("lumora.link/nova"));
                                                     }),
                                                     QSize(260, 40))},
               {QStringLiteral("obscured"), sheet.shot(input([](LumoraInput *i) {
                                                           i->setObscureText(true);
                                                           i->setText(QStringLiteral("secret"));
                                                       }),
                                                       QSize(220, 40))},
               {QStringLiteral("three lines"), [&] {
                    // The field needs a name here because its height has to be asked of it before
                    // the shot: an explicit size switches off the height for width step in shot().
                    auto *multi = new LumoraInput(scope, 3);
                    multi->setText(QStringLiteral("Thanks for the follow!\nWelcome to the stream."));
                    return sheet.shot(multi, QSize(260, multi->heightForWidth(260)));
                }()},
               {QStringLiteral("three lines, more text"), [&] {
                    auto *multi = new LumoraInput(scope, 3);
                    // Five lines of text in a field made for three, so this cell shows what
                    // happens to text beyond the lines asked for. The cell before it has two lines
                    // and stays within them.
                    multi->setText(QStringLiteral("Thanks for the follow!\nWelcome to the stream.\nToday: ranked "
                                                  "games.\nSchedule on the panel below.\nHave fun!"));
                    return sheet.shot(multi, QSize(260, multi->heightForWidth(260)));
                }()}});
    sheet.add(QStringLiteral("LumoraTextField, LumoraFieldLabel"),
              {{QStringLiteral("text field"), [&] {
                    auto *field = new LumoraTextField(scope, QStringLiteral("Alias"));
                    field->input()->setPlaceholder(QStringLiteral("Enter a replacement name"));
                    // The width is fixed for the sheet, but the height comes from the control, so
                    // a change in its label or spacing does not cut the picture.
                    return sheet.shot(field, QSize(260, field->sizeHint().height()));
                }()},
               {QStringLiteral("field label"), sheet.shot(new LumoraFieldLabel(scope, QStringLiteral("Message sound"),
                                                                               QStringLiteral("Played for every alert")),
                                                          QSize(260, 52))}});
    sheet.add(QStringLiteral("LumoraNumberField"),
              {{QStringLiteral("rest"), [&] {
                    auto *n = new LumoraNumberField(scope, QStringLiteral("Queue limit"), 1, 100);
                    n->setText(QStringLiteral("20"));
                    return sheet.shot(n, QSize(180, n->sizeHint().height()));
                }()},
               {QStringLiteral("focused"), [&] {
                    auto *n = new LumoraNumberField(scope, QStringLiteral("Queue limit"), 1, 100);
                    n->setText(QStringLiteral("42"));
                    return sheet.shot(n, QSize(180, n->sizeHint().height()),
                                      [](QWidget *w) { static_cast<LumoraNumberField *>(w)->input()->editor()->setFocus(); });
                }()},
               {QStringLiteral("at max"), [&] {
                    // The value equals the upper limit of the range 1 to 10, so the cell shows the
                    // field at its edge. The two cells before it, 20 and 42 within 1 to 100, lie
                    // inside their range.
                    auto *n = new LumoraNumberField(scope, QStringLiteral("Minutes"), 1, 10);
                    n->setText(QStringLiteral("10"));
                    return sheet.shot(n, QSize(180, n->sizeHint().height()));
                }()}});

    // Select.
    const auto select = [&](std::optional<QString> value, bool enabled) {
        auto *s = new LumoraSelect<QString>(scope, [](const QString &v) { return v; });
        // The labels mix Latin, Cyrillic, Japanese and Korean script, so the sheet also shows how
        // the control's font copes with each.
        s->setItems({QStringLiteral("English"), QStringLiteral("Русский"), QStringLiteral("日本語"), QStringLiteral("한국어")});
        s->setValue(value);
        // The disabled cell differs from the others by having no change handler; setEnabled() is
        // not called on it. A handler that does nothing is therefore still needed for the enabled
        // cells.
        if (enabled)
            s->setOnChanged([](const QString &) {});
        return s;
    };
    // Filled while the "open" cell is made and read by the cell after it. This works because the
    // elements of a braced list are evaluated from left to right; with the two cells swapped, the
    // list cell would get a null image.
    QImage openList;
    sheet.add(QStringLiteral("LumoraSelect"),
              {{QStringLiteral("placeholder"), sheet.shot(select(std::nullopt, true), QSize(220, 40))},
               {QStringLiteral("value"), sheet.shot(select(QStringLiteral("English"), true), QSize(220, 40))},
               {QStringLiteral("hover"), sheet.shot(select(QStringLiteral("English"), true), QSize(220, 40), [](QWidget *w) { hover(w); })},
               {QStringLiteral("disabled"), sheet.shot(select(QStringLiteral("日本語"), false), QSize(220, 40))},
               {QStringLiteral("open"), sheet.shot(select(QStringLiteral("Русский"), true), QSize(220, 40), [&](QWidget *w) {
                    auto *s = static_cast<LumoraSelectField *>(w);
                    s->open();
                    EXPECT_TRUE(s->isOpen());
                    // Climbs three parents from the list to reach the widget that frames the
                    // popup. The count depends on how the popup is nested, so a wrapper added or
                    // removed there has to be matched here and in the long list below. It is drawn
                    // now because shot() deletes the field on return.
                    openList = sheet.render(s->listWidget()->parentWidget()->parentWidget()->parentWidget());
                })},
               {QStringLiteral("open list"), openList},
               {QStringLiteral("50 items, third chosen"), [&] {
                    QImage longList;
                    // Labels count from one while values count from zero, so value 0 reads "Item
                    // 1".
                    auto *s = new LumoraSelect<int>(scope, [](int i) { return QStringLiteral("Item %1").arg(i + 1); });
                    QList<int> items;
                    for (int i = 0; i < 50; ++i)
                        items.append(i);
                    s->setItems(items);
                    // Value 2 is the third entry and reads "Item 3", as the title of the cell
                    // says.
                    s->setValue(2);
                    s->setOnChanged([](int) {});
                    // The picture of the field itself is dropped here. The shot is made only to
                    // have the field shown and opened, and the list is what the cell returns.
                    sheet.shot(s, QSize(220, 40), [&](QWidget *w) {
                        auto *field = static_cast<LumoraSelectField *>(w);
                        field->open();
                        longList = sheet.render(field->listWidget()->parentWidget()->parentWidget()->parentWidget());
                    });
                    return longList;
                }()}});

    // Action menu.
    const QList<LumoraActionMenuItem> menuItems{
        {QStringLiteral("Open in browser"), QStringLiteral("assets/svg/external-link.svg"), [] {}, false, false},
        {QStringLiteral("Copy link"), QStringLiteral("assets/svg/copy.svg"), {}, false, false},
        {QStringLiteral("Unlink the channel of this platform"), QStringLiteral("assets/svg/unlink.svg"), [] {}, true,
         true}};
    // Works like openList: the "menu" cell fills it and the next cell reads it, so their order
    // must stay.
    QImage openMenu;
    sheet.add(QStringLiteral("LumoraActionMenuButton"),
              {{QStringLiteral("rest"), sheet.shot(new LumoraActionMenuButton(scope, menuItems))},
               {QStringLiteral("hover"), sheet.shot(new LumoraActionMenuButton(scope, menuItems), QSize(), [](QWidget *w) { hover(w); })},
               {QStringLiteral("disabled"),
                sheet.shot(new LumoraActionMenuButton(scope, {{QStringLiteral("Copy"), QStringLiteral("assets/svg/copy.svg"), {}, false, false}}))},
               {QStringLiteral("menu"), sheet.shot(new LumoraActionMenuButton(scope, menuItems), QSize(), [&](QWidget *w) {
                    auto *b = static_cast<LumoraActionMenuButton *>(w);
                    b->openMenu();
                    EXPECT_TRUE(b->isMenuOpen());
                    // The key goes straight to the menu, after it opened and before it is drawn,
                    // so the picture shows the menu as one press of Down leaves it.
                    QTest::keyClick(b->menuWidget(), Qt::Key_Down);
                    openMenu = sheet.render(b->menuWidget());
                })},
               {QStringLiteral("open menu"), openMenu}});

    // Dialogs.
    const auto surfaceOf = [&](LumoraDialogRoute *route) {
        // Lets the dialog just opened finish its layout before its surface is drawn. The route has
        // to be open when it is passed in, and it is closed on return, so it can be used only
        // once.
        QCoreApplication::processEvents();
        QImage image = sheet.render(route->surface());
        route->close(std::nullopt);
        // Destroys what was handed to deleteLater(), for whichever object it was posted. A plain
        // processEvents() leaves such events waiting here, and closed dialogs would then pile up
        // on the window while the next ones are drawn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return image;
    };
    LumoraConfirmationDialog::Options danger;
    danger.confirmVariant = LumoraButtonVariant::danger;
    // These options carry plain pointers to widgets made for them. A widget can have only one
    // parent, so the set is good for a single dialog.
    LumoraDialogOptions custom;
    custom.title = QStringLiteral("Speech queue");
    custom.subtitle = QStringLiteral("Messages waiting to be read aloud");
    custom.icon = QStringLiteral("assets/svg/voice.svg");
    custom.trailing = new LumoraWorkspaceCountBadge(scope, 12);
    custom.showCloseButton = true;
    custom.content = box(400, 80, QStringLiteral("content"), scope);
    custom.maxWidth = 520;
    custom.actions = new LumoraDialogActions(
        {new LumoraButton(scope, QStringLiteral("Skip"), LumoraButtonVariant::secondary),
         new LumoraButton(scope, QStringLiteral("Pause"), LumoraButtonVariant::ghost),
         new LumoraButton(scope, QStringLiteral("Clear"), LumoraButtonVariant::danger)},
        new LumoraText(scope, QStringLiteral("12 waiting"), [](const LumoraTextTheme &t) { return t.bodySmall; },
                       LumoraTextColor::muted));
    // The cells are evaluated in order, so each dialog is opened, drawn and closed before the next
    // one opens.
    sheet.add(QStringLiteral("LumoraConfirmationDialog, LumoraDialogShell"),
              {{QStringLiteral("primary"),
                surfaceOf(LumoraConfirmationDialog::open(&window, scope, QStringLiteral("Resume session"),
                                                         QStringLiteral("assets/svg/history.svg"),
                                                         QStringLiteral("Use this when a stream was interrupted."),
                                                         QStringLiteral("Resume the last session?"), {}))},
               {QStringLiteral("danger"),
                surfaceOf(LumoraConfirmationDialog::open(&window, scope, QStringLiteral("Unlink"),
                                                         QStringLiteral("assets/svg/unlink.svg"),
                                                         QStringLiteral("The Kick channel will stop sending events."),
                                                         QStringLiteral("Unlink Kick?"), danger))},
               {QStringLiteral("trailing, close, leading action"),
                surfaceOf(LumoraDialogShell::show(&window, scope, custom))}});
    sheet.add(QStringLiteral("LumoraModalLayer"), {{QStringLiteral("over content"), [&] {
                                                        // The page beneath names itself in its corner; the
                                                        // layer's child is a card in the middle.
                                                        auto *holder = new QWidget;
                                                        // The holder and the layer share the size 360 by
                                                        // 200, so the layer covers the page completely.
                                                        holder->setFixedSize(360, 200);
                                                        auto *under = new LumoraText(
                                                            scope, QStringLiteral("home screen"),
                                                            [](const LumoraTextTheme &t) { return t.bodySmall; },
                                                            LumoraTextColor::primary, holder);
                                                        // Placed in the corner so that the card in the
                                                        // middle does not hide it, and the sheet shows how
                                                        // the page looks through the layer.
                                                        under->setGeometry(12, 8, 200, 20);
                                                        auto *card = new LumoraCard(scope);
                                                        card->setPadding(QMarginsF(16, 12, 16, 12));
                                                        card->setContent(new LumoraText(
                                                            scope, QStringLiteral("update prompt"),
                                                            [](const LumoraTextTheme &t) { return t.bodyMedium; },
                                                            LumoraTextColor::primary));
                                                        // Created after the label on the same parent, which
                                                        // puts it above the label, as Qt stacks later
                                                        // children on top.
                                                        auto *layer = new LumoraModalLayer(card, holder);
                                                        layer->setGeometry(0, 0, 360, 200);
                                                        return sheet.shot(holder, QSize(360, 200));
                                                    }()}});

    // Page frame.
    sheet.add(QStringLiteral("LumoraPageHeader"),
              {{QStringLiteral("row (760)"),
                sheet.shot(new LumoraPageHeader(scope, QStringLiteral("Connections"),
                                                QStringLiteral("Link your channels and watch their state"),
                                                QStringLiteral("assets/svg/connections.svg"), std::nullopt,
                                                new LumoraPageActions({new LumoraButton(scope, QStringLiteral("Refresh"), LumoraButtonVariant::secondary),
                                                                       new LumoraButton(scope, QStringLiteral("Link"), LumoraButtonVariant::primary)})),
                           QSize(760, 60))},
               {QStringLiteral("stacked (500)"),
                sheet.shot(new LumoraPageHeader(scope, QStringLiteral("Connections"),
                                                QStringLiteral("Link your channels and watch their state"),
                                                QStringLiteral("assets/svg/connections.svg"), std::nullopt,
                                                new LumoraPageActions({new LumoraButton(scope, QStringLiteral("Refresh"), LumoraButtonVariant::secondary)})),
                           QSize(500, 110))}});
    sheet.add(QStringLiteral("LumoraSectionTitle, LumoraPageShell"),
              {{QStringLiteral("section"), sheet.shot(new LumoraSectionTitle(scope, QStringLiteral("Voices"),
                                                                             QStringLiteral("Hosted and Windows voices"),
                                                                             new LumoraWorkspaceCountBadge(scope, 3)),
                                                      QSize(320, 48))},
               {QStringLiteral("shell"), [&] {
                    LumoraPageShell::Options options;
                    options.title = QStringLiteral("Music");
                    options.description = QStringLiteral("Song requests from chat");
                    options.icon = QStringLiteral("assets/svg/music.svg");
                    options.body = box(300, 80, QStringLiteral("body"), scope);
                    return sheet.shot(new LumoraPageShell(scope, options), QSize(520, 240));
                }()}});

    // Pickers.
    sheet.add(QStringLiteral("LumoraFontField, LumoraColorField"),
              {{QStringLiteral("font"), [&] {
                    auto *f = new LumoraFontField(scope, fonts, QStringLiteral("Alert text"),
                                                  QStringLiteral("Font of the alert message"));
                    f->setValue(QStringLiteral("Georgia,serif"));
                    return sheet.shot(f, QSize(480, 52));
                }()},
               {QStringLiteral("colour"), [&] {
                    auto *c = new LumoraColorField(scope, QStringLiteral("Accent"), QStringLiteral("Alert highlight"));
                    c->setValue(QStringLiteral("#F4433680"));
                    return sheet.shot(c, QSize(420, 52));
                }()}});
    {
        // Both dialogs are open at the same time. The colour dialog, opened last, is drawn and
        // closed first, and the font dialog follows through surfaceOf().
        LumoraDialogRoute *fontRoute =
            LumoraFontPickerDialog::open(&window, scope, fonts, {QStringLiteral("Bangers")}, QStringLiteral("Georgia"));
        // The last component is the alpha: 0xB0 is 176 of 255, about 69 percent, so the picker
        // starts from a colour that is partly transparent.
        LumoraDialogRoute *colorRoute =
            LumoraColorPickerDialog::open(&window, scope, QColor(0x21, 0x96, 0xF3, 0xB0), QStringLiteral("Accent"));
        QCoreApplication::processEvents();
        QImage colorPicker = sheet.render(colorRoute->surface());
        // Deletions posted by this close are carried out by the surfaceOf() call below, which
        // flushes them for all objects.
        colorRoute->close(std::nullopt);
        sheet.add(QStringLiteral("LumoraFontPickerDialog, LumoraColorPickerDialog"),
                  {{QStringLiteral("font picker"), surfaceOf(fontRoute)}, {QStringLiteral("colour picker"), colorPicker}});
    }

    // Workspace.
    const auto iconButton = [&](bool active, bool enabled) {
        // Active and enabled are set separately, so the sheet can also show the two together as an
        // active button that is disabled.
        auto *b = new LumoraWorkspaceIconButton(scope, QStringLiteral("assets/svg/pin.svg"), QStringLiteral("Pin"));
        b->setActive(active);
        b->setEnabled(enabled);
        return b;
    };
    const auto actionButton = [&](bool active, bool enabled) {
        auto *b = new LumoraWorkspaceActionButton(scope, QStringLiteral("Summary"), QStringLiteral("assets/svg/sparkle.svg"));
        b->setActive(active);
        b->setEnabled(enabled);
        return b;
    };
    const auto toggle = [&](bool on) {
        // Only the value differs between the two toggle cells, and no size is passed for them, so
        // both are drawn at the size hint.
        auto *t = new LumoraWorkspaceToggle(scope);
        t->setValue(on);
        return t;
    };
    sheet.add(QStringLiteral("LumoraWorkspaceIconButton"),
              {{QStringLiteral("rest"), sheet.shot(iconButton(false, true))},
               {QStringLiteral("hover"), sheet.shot(iconButton(false, true), QSize(), [](QWidget *w) { hover(w); })},
               {QStringLiteral("active"), sheet.shot(iconButton(true, true))},
               {QStringLiteral("disabled active"), sheet.shot(iconButton(true, false))}});
    sheet.add(QStringLiteral("LumoraWorkspaceActionButton, toggle, badge"),
              {{QStringLiteral("rest"), sheet.shot(actionButton(false, true))},
               {QStringLiteral("hover"), sheet.shot(actionButton(false, true), QSize(), [](QWidget *w) { hover(w); })},
               {QStringLiteral("active"), sheet.shot(actionButton(true, true))},
               {QStringLiteral("disabled"), sheet.shot(actionButton(false, false))},
               {QStringLiteral("toggle off"), sheet.shot(toggle(false))},
               {QStringLiteral("toggle on"), sheet.shot(toggle(true))},
               {QStringLiteral("badge"), sheet.shot(new LumoraWorkspaceCountBadge(scope, 128))}});
    sheet.add(QStringLiteral("LumoraWorkspacePanel, divider, live list"), {{QStringLiteral("panel with a live list"), [&] {
                  auto *canvas = new QWidget;
                  canvas->setFixedSize(420, 300);
                  // A plain QWidget does not fill its background unless told to. Without this the
                  // palette colour set below would not show around the panel.
                  canvas->setAutoFillBackground(true);
                  QPalette palette = canvas->palette();
                  palette.setColor(QPalette::Window, LumoraWorkspacePalette::resolve(scope.theme()).canvas);
                  canvas->setPalette(palette);
                  auto *content = new QWidget;
                  auto *list = new LumoraAnimatedList<int>(
                      scope, [](int id) { return QString::number(id); },
                      [&scope](int id) {
                          // One arg() call replaces both places marked %1, so id 7 reads "viewer7:
                          // message number 7".
                          return new LumoraText(
                              scope, QStringLiteral("viewer%1: message number %1").arg(id),
                              [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::primary);
                      },
                      content);
                  list->setPadding(QMarginsF(12, 8, 12, 8));
                  list->setGeometry(0, 0, 380, 200);
                  QList<int> items;
                  // Forty rows in a list 200 high would have about 5 pixels each, less than a line
                  // of text, so the list has more rows than it can show at once.
                  for (int i = 0; i < 40; ++i)
                      items.append(i);
                  list->setItems(items);
                  auto *divider = new LumoraWorkspaceDivider(scope, false, 12, content);
                  // The list ends at 200, so the line at 210 leaves a gap of 10 below it.
                  divider->setGeometry(0, 210, 380, 1);
                  LumoraWorkspacePanel::Options options;
                  options.padding = QMarginsF(0, 8, 0, 8);
                  auto *panel = new LumoraWorkspacePanel(scope, content, options, canvas);
                  // On the canvas of 420 by 300 this leaves 20 at the left, right and top and 300
                  // - 20 - 240 = 40 at the bottom, where the canvas colour stays visible.
                  panel->setGeometry(20, 20, 380, 240);
                  return sheet.shot(canvas, QSize(420, 300), [list](QWidget *) {
                      // The clock stands still here, so the rows are laid out by hand, once the
                      // canvas is shown and before the picture is taken. The captured list is
                      // still alive then, as shot() deletes the canvas only afterwards.
                      list->layoutRows();
                      list->layoutRows();
                  });
              }()}});
    return sheet.compose();
}

// One run of the test. The name ends up both in the test's name and in the file name, so it must
// be unique and hold only characters that GoogleTest allows in names: letters, digits and
// underscores.
struct SheetCase {
    const char *name;
    bool dark;
};

class KitIISheet : public ::testing::TestWithParam<SheetCase> {};

TEST_P(KitIISheet, RendersEveryControlIntoAPng)
{
    // Comes before any widget is made, because text is measured as the controls are laid out, and
    // a font loaded later would change their sizes.
    loadLumoraFonts();
    // Both themes get the same accent, so the two sheets can be compared cell by cell for the
    // theme alone.
    const QColor accent(0xA7, 0x8B, 0xFA);
    const QImage sheet = renderKit(GetParam().dark ? LumoraTheme::dark(accent) : LumoraTheme::light(accent));
    // An assertion, as there is nothing to save from a null image and the checks below would only
    // repeat the failure.
    ASSERT_FALSE(sheet.isNull());
    // Creates missing parent directories too and does nothing if the path already exists. Its
    // result is not checked here, since a failure shows up in the save below.
    QDir().mkpath(kitSheetDirectory());
    const QString path = QDir(kitSheetDirectory()).filePath(QStringLiteral("kit_ii_%1.png").arg(GetParam().name));
    // The format follows from the .png ending. save() reports failure by returning false, and the
    // path is printed to show where it tried to write.
    EXPECT_TRUE(sheet.save(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
}

// The last argument names each run after its case, giving names that end in /light and /dark where
// the default would be an index.
INSTANTIATE_TEST_SUITE_P(Themes, KitIISheet, ::testing::Values(SheetCase{"light", false}, SheetCase{"dark", true}),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
