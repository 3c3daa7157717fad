/*
 * Checks the workspace controls (panel, divider, icon and action buttons, toggle, count badge) and
 * the cached box shadow they are tested beside. Expected colours are taken from
 * LumoraWorkspacePalette::resolve for the scope's current theme, so tests that need another theme
 * set it on the scope before building their widgets. Painting is checked by comparison: a
 * repainted or cached picture is held against a fresh one, with a small tolerance where smoothing
 * or rounding may differ. Paint counters and the shadow's render count show how much work a change
 * causes. Events must be processed between a change and its check wherever a repaint is counted or
 * read from the screen.
 */
#include "ui/design_system/controls/lumora_box_shadow.h"
#include "ui/design_system/controls/lumora_workspace_action_button.h"
#include "ui/design_system/controls/lumora_workspace_count_badge.h"
#include "ui/design_system/controls/lumora_workspace_divider.h"
#include "ui/design_system/controls/lumora_workspace_icon_button.h"
#include "ui/design_system/controls/lumora_workspace_panel.h"
#include "ui/design_system/controls/lumora_workspace_toggle.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "active_kit_test.h"
#include "support/paint_counter.h"

#include <QImage>
#include <QScreen>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {

using WorkspaceTest = ActiveKitTest;

TEST_F(WorkspaceTest, SeparatedPanelIsBorderedShadowedAndRounded)
{
    // Built with default options, so the values below are what a panel has when its caller asks
    // for nothing.
    auto *panel = place(new LumoraWorkspacePanel(scope, new QWidget));
    const LumoraWorkspacePalette colors = LumoraWorkspacePalette::resolve(scope.theme());
    EXPECT_EQ(panel->radius(), 16);
    EXPECT_TRUE(panel->clipsContent());
    EXPECT_EQ(panel->fillColor(), colors.panelSurface);
    EXPECT_EQ(panel->borderColor(), withAlpha(colors.divider, 0.16));
    EXPECT_EQ(panel->shadowColor(), withAlpha(colors.panelShadow, 0.04));

    // A radius of zero ends the clipping but leaves border and shadow in place. Losing those two
    // as well takes a flat theme, as the test for it shows.
    LumoraWorkspacePanel::Options squareOptions;
    squareOptions.radius = 0.0;
    auto *square = place(new LumoraWorkspacePanel(scope, new QWidget, squareOptions));
    EXPECT_FALSE(square->clipsContent());
    EXPECT_GT(square->borderColor().alpha(), 0);
    EXPECT_GT(square->shadowColor().alpha(), 0);
}

TEST_F(WorkspaceTest, LightThemeShadowIsFainter)
{
    scope.setTheme(LumoraTheme::light(scope.accent()));
    auto *panel = place(new LumoraWorkspacePanel(scope, new QWidget));
    // 0.016 is two fifths of the 0.04 expected in the first panel test. The tolerance of 0.003
    // still keeps the two well apart.
    EXPECT_NEAR(panel->shadowColor().alphaF(), 0.016, 0.003);
}

TEST_F(WorkspaceTest, FlatThemeHasNoRadiusBorderOrShadow)
{
    // Dropping the metric sets is what makes a theme flat. Radius, border and shadow go with them,
    // while the palette still resolves and gives the divider its colour.
    scope.setTheme(scope.theme().withoutMetricSets());
    auto *panel = place(new LumoraWorkspacePanel(scope, new QWidget));
    EXPECT_EQ(panel->radius(), 0);
    EXPECT_EQ(panel->borderColor().alpha(), 0);
    EXPECT_EQ(panel->shadowColor().alpha(), 0);
    auto divider = std::make_unique<LumoraWorkspaceDivider>(scope);
    EXPECT_EQ(divider->lineColor(), LumoraWorkspacePalette::resolve(scope.theme()).divider);
}

TEST_F(WorkspaceTest, FireOnPressActsOnThePressAlone)
{
    auto *button = place(new LumoraWorkspaceIconButton(scope, QStringLiteral("assets/svg/chevron.svg"),
                                                      QStringLiteral("Jump to latest")));
    // Moves the signal from the release to the press. The release afterwards must not send a
    // second one, hence the count of 1 at both checks.
    button->setFireOnPress(true);
    QSignalSpy pressed(button, &LumoraWorkspaceIconButton::pressed);
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(pressed.count(), 1);
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(pressed.count(), 1);

    // The counterpart with default settings: the press alone stays silent and the release inside
    // the button reports.
    auto *tap = place(new LumoraWorkspaceIconButton(scope, QStringLiteral("assets/svg/pin.svg"), QStringLiteral("Pin")));
    QSignalSpy tapped(tap, &LumoraWorkspaceIconButton::pressed);
    QTest::mousePress(tap, Qt::LeftButton);
    EXPECT_EQ(tapped.count(), 0);
    QTest::mouseRelease(tap, Qt::LeftButton);
    EXPECT_EQ(tapped.count(), 1);
}

TEST_F(WorkspaceTest, DisabledActiveIconButtonKeepsTheActiveFill)
{
    auto *button = place(new LumoraWorkspaceIconButton(scope, QStringLiteral("assets/svg/pin.svg"), QStringLiteral("Pin")));
    button->setActive(true);
    // Read while the button is still enabled, so the later comparison shows that disabling does
    // not touch the fill.
    const QColor activeFill = button->fillColor();
    button->setEnabled(false);
    const LumoraWorkspacePalette colors = LumoraWorkspacePalette::resolve(scope.theme());
    EXPECT_EQ(button->fillColor(), activeFill);
    // The accent at 16 percent is blended into the panel's surface, so the fill is a mixed colour
    // and not a see-through layer. In the disabled state the icon alone fades.
    EXPECT_EQ(activeFill, alphaBlend(withAlpha(scope.accent(), 0.16), colors.panelSurface));
    EXPECT_EQ(button->iconColor(), withAlpha(colors.mutedForeground, 0.4));
}

TEST_F(WorkspaceTest, ActionButtonLooks)
{
    auto *button = place(new LumoraWorkspaceActionButton(scope, QStringLiteral("Summary"),
                                                        QStringLiteral("assets/svg/sparkle.svg")));
    QSignalSpy pressed(button, &LumoraWorkspaceActionButton::pressed);
    const LumoraWorkspacePalette colors = LumoraWorkspacePalette::resolve(scope.theme());
    EXPECT_EQ(button->foregroundColor(), colors.mutedForeground);
    // The looks are read in a fixed sequence: rest, hovered, active without the pointer, disabled.
    // Each step builds on the state left by the one before.
    hover(button);
    EXPECT_EQ(button->fillColor(), colors.pressedSurface);
    EXPECT_EQ(button->foregroundColor(), scope.palette().textPrimary);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(pressed.count(), 1);
    button->setActive(true);
    // The pointer leaves before the active fill is read, so the hover look has no part in it.
    hover(button, false);
    EXPECT_EQ(button->fillColor(), alphaBlend(withAlpha(scope.accent(), 0.72), colors.raisedSurface));
    // Here disabled replaces the active fill, unlike on the icon button, which keeps it.
    button->setEnabled(false);
    EXPECT_EQ(button->fillColor(), withAlpha(colors.pressedSurface, 0.4));
}

TEST_F(WorkspaceTest, ToggleAsksForTheOtherValue)
{
    auto *toggle = place(new LumoraWorkspaceToggle(scope));
    // Starting from true, a click must ask for false. The signal carries the wanted value and the
    // toggle waits for its owner to apply it.
    toggle->setValue(true);
    QSignalSpy changed(toggle, &LumoraWorkspaceToggle::changed);
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FALSE(changed.at(0).at(0).toBool());
    EXPECT_TRUE(toggle->value()); // the owner sets it
    EXPECT_EQ(toggle->knobPosition(), 1);
    EXPECT_EQ(toggle->trackColor(), withAlpha(scope.accent(), 0.72));
    EXPECT_EQ(toggle->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(WorkspaceTest, CountBadgeShowsTheNumber)
{
    auto *badge = place(new LumoraWorkspaceCountBadge(scope, 0));
    EXPECT_EQ(badge->text(), QStringLiteral("0"));
    // Negative numbers are shown as they are, without being raised to zero.
    badge->setCount(-3);
    EXPECT_EQ(badge->text(), QStringLiteral("-3"));
    EXPECT_EQ(badge->sizeHint().height(), 16 + 8);

    // A badge that counted up paints as one built with its number.
    LumoraWorkspaceCountBadge counted(scope, 0);
    counted.resize(counted.sizeHint());
    // Painted once with 0 first, so that anything kept from an earlier number would show up in the
    // comparisons below.
    counted.grab();
    // The counts go through one, two and four digits. Both badges are resized to their hints each
    // time, since pictures of different sizes could not be equal.
    for (const int count : {9, 10, 1234}) {
        counted.setCount(count);
        LumoraWorkspaceCountBadge fresh(scope, count);
        counted.resize(counted.sizeHint());
        fresh.resize(fresh.sizeHint());
        EXPECT_EQ(counted.size(), fresh.size()) << count;
        EXPECT_EQ(counted.grab().toImage(), fresh.grab().toImage()) << count;
    }
    EXPECT_GT(counted.sizeHint().width(), LumoraWorkspaceCountBadge(scope, 9).sizeHint().width());

    // A count moving within its number of digits keeps the pill's width
    // (narrow and wide digits alike), so its header is not laid out again.
    for (const auto &[narrow, wide] : {std::pair{1, 8}, {111, 808}, {1111, 9990}})
        EXPECT_EQ(LumoraWorkspaceCountBadge(scope, narrow).sizeHint(), LumoraWorkspaceCountBadge(scope, wide).sizeHint())
            << narrow << " " << wide;
    // More digits must win over wide digits: 808 has wide ones and 1111 narrow ones, yet the four
    // digits need the wider pill.
    EXPECT_LT(LumoraWorkspaceCountBadge(scope, 808).sizeHint().width(),
              LumoraWorkspaceCountBadge(scope, 1111).sizeHint().width());
}

TEST_F(WorkspaceTest, ACountBadgeOnASurfacePaintsItAndANewCountRepaintsTheBadgeAlone)
{
    const QColor fill = LumoraWorkspacePalette::resolve(scope.theme()).panelSurface;
    // A clear badge lets its parent show through, so a new count makes the parent paint as well.
    // With a background function it covers its own area and the parent stays untouched.
    for (const bool onSurface : {false, true}) {
        SCOPED_TRACE(onSurface ? "on a surface" : "clear");
        QWidget header;
        header.resize(120, 40);
        auto *badge = new LumoraWorkspaceCountBadge(scope, 8, &header);
        // The badge gets a function, not a colour, so it can ask again later. The colour is
        // captured by value and does not depend on this loop's variables.
        if (onSurface)
            badge->setBackground([fill] { return fill; });
        badge->setGeometry(QRect(QPoint(10, 8), badge->sizeHint()));
        header.show();
        // The first paint has to be over before the counters are attached, or it would be counted
        // along with the repaint under test.
        QApplication::processEvents();
        PaintCounter beneath(&header);
        PaintCounter own(badge);
        const QSize oneDigit = badge->sizeHint();

        badge->setCount(9);
        // A repaint requested by setCount is delivered by the event loop. Without this call both
        // counters could still read 0.
        QApplication::processEvents();
        EXPECT_EQ(badge->sizeHint(), oneDigit);
        EXPECT_EQ(own.paints, 1);
        EXPECT_EQ(beneath.paints, onSurface ? 0 : 1);
        if (onSurface) {
            // The pill's corner leaves the surface's colour showing.
            const QImage shown = badge->grab().toImage();
            EXPECT_EQ(shown.pixelColor(0, 0), fill);
        }
        badge->setCount(10);
        EXPECT_GT(badge->sizeHint().width(), oneDigit.width()) << "two digits ask for more room";
    }
}

} // namespace

namespace {

// Size 160 by 120 is in logical units; at ratio 2 the image holds 320 by 240 pixels. Setting the
// ratio on the image lets both drawings use the same coordinates at any density.
QImage shadowImage(const std::function<void(QPainter &)> &draw, qreal pixelRatio)
{
    QImage image(QSize(160, 120) * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter);
    return image;
}

// Walks the pixels of a and reads b at the same places, so b must be at least as large. The result
// is the single worst difference in any channel, 0 for identical pictures.
int largestChannelDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

} // namespace

TEST(CachedBoxShadowTest, CopiesWhatTheShadowDrawsAndDrawsAnewOnlyWhenTheLookChanges)
{
    const QColor color(20, 10, 40, 90);
    for (const qreal pixelRatio : {1.0, 2.0}) {
        // The second box sits at fractions of a pixel (0.5 and 0.25), so the cached copy has to
        // reproduce the smoothing that such a position causes.
        for (const QRectF box : {QRectF(30, 24, 90, 60), QRectF(30.5, 24.25, 90, 60)}) {
            SCOPED_TRACE(testing::Message() << "ratio " << pixelRatio << " box " << box.x() << "," << box.y());
            const QImage direct = shadowImage(
                [&](QPainter &p) { paintLumoraBoxShadow(p, box, 16, color, 24, -12, QPointF(0, 8)); }, pixelRatio);
            LumoraCachedBoxShadow cached;
            const QImage copied = shadowImage(
                [&](QPainter &p) { cached.paint(p, box, 16, color, 24, -12, QPointF(0, 8)); }, pixelRatio);
            EXPECT_LE(largestChannelDifference(direct, copied), 1);
            // The box ends at y = 84 and its middle is x = 75, so (75, 90) lies 6 units below it.
            // Without this check two empty pictures would pass as equal.
            EXPECT_GT(qAlpha(direct.pixel(QPoint(75, 90) * pixelRatio)), 0) << "the shadow shows below the box";
            EXPECT_EQ(cached.renderCount(), 1);
        }
    }

    LumoraCachedBoxShadow cached;
    // The picture is thrown away; what counts is how often the shadow had to be rendered for it.
    const auto paintAt = [&](const QRectF &box, const QColor &shade) {
        shadowImage([&](QPainter &p) { cached.paint(p, box, 16, shade, 24, -12, QPointF(0, 8)); }, 1.0);
    };
    paintAt(QRectF(30, 24, 90, 60), color);
    paintAt(QRectF(30, 24, 90, 60), color);
    paintAt(QRectF(40, 30, 90, 60), color); // moved by whole pixels: the same pixmap
    EXPECT_EQ(cached.renderCount(), 1);
    // Only the height changes, from 60 to 70, and that is enough to need a new rendering.
    paintAt(QRectF(40, 30, 90, 70), color);
    EXPECT_EQ(cached.renderCount(), 2);
    paintAt(QRectF(40, 30, 90, 70), QColor(0, 0, 0, 40));
    EXPECT_EQ(cached.renderCount(), 3);
    paintAt(QRectF(40, 30, 90, 70), Qt::transparent);
    EXPECT_EQ(cached.renderCount(), 3) << "an invisible shadow draws nothing";
}

namespace {

// A child that paints its whole rectangle in one colour and says so, as the
// chat list does with the panel's colour.
class OpaqueFill final : public QWidget {
public:
    // The attribute promises Qt that every pixel gets painted, so Qt may skip what lies behind.
    // That holds because paintEvent fills the whole rectangle.
    explicit OpaqueFill(QColor color) : _color(color) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), _color); }

private:
    QColor _color;
};

// Shows the panel on a backdrop and handles the pending events before taking its picture. The
// backdrop lives on the stack and takes the panel with it, so each call needs a new child.
QImage panelShown(LumoraThemeScope &scope, QWidget *child)
{
    QWidget backdrop;
    backdrop.setAutoFillBackground(true);
    QPalette palette = backdrop.palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 255));
    backdrop.setPalette(palette);
    backdrop.resize(240, 200);
    auto *panel = new LumoraWorkspacePanel(scope, child, {}, &backdrop);
    panel->setGeometry(20, 20, 200, 160);
    backdrop.show();
    QApplication::processEvents();
    return panel->grab().toImage();
}

} // namespace

TEST_F(WorkspaceTest, AnOpaqueChildInThePanelsColourKeepsItsRoundedEdgeSmooth)
{
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        scope.setTheme(dark ? LumoraTheme::dark(scope.accent()) : LumoraTheme::light(scope.accent()));
        const QImage plain = panelShown(scope, new QWidget);
        const QColor fill = LumoraWorkspacePalette::resolve(scope.theme()).panelSurface;
        // The child has exactly the panel's own colour. A correct panel therefore looks the same
        // with or without it, and a visible difference at the edge comes from lost smoothing or
        // clipping.
        const QImage covered = panelShown(scope, new OpaqueFill(fill));
        ASSERT_EQ(plain.size(), covered.size());
        // Along its edge the covered panel looks like the plain one: the child
        // neither squares off the corner curves nor hides the smoothed border.
        const int band = 20 * plain.devicePixelRatio();
        // The compared band is 20 logical pixels wide, more than the corner radius of 16, so the
        // curves are fully inside it.
        int differing = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) {
                const bool nearEdge = x < band || x >= plain.width() - band || y < band || y >= plain.height() - band;
                if (!nearEdge)
                    continue;
                const QColor a = plain.pixelColor(x, y), b = covered.pixelColor(x, y);
                // The three channel differences are added up. 8 in each makes 24 and still passes,
                // so slight rounding is ignored while a squared corner is not.
                if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 24)
                    ++differing;
            }
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(WorkspaceTest, ContentRepaintedInsideAPanelLeavesTheWindowAsAFreshPaintWouldShowIt)
{
    // The shadow beneath skips what the panel covers: whatever part of the
    // panel repaints, its edge, border and shadow stay as they were drawn.
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        scope.setTheme(dark ? LumoraTheme::dark(scope.accent()) : LumoraTheme::light(scope.accent()));
        QWidget backdrop;
        backdrop.setAutoFillBackground(true);
        backdrop.resize(240, 200);
        const QColor fill = LumoraWorkspacePalette::resolve(scope.theme()).panelSurface;
        ASSERT_EQ(fill.alpha(), 255) << "an opaque panel hides the shadow beneath it";
        auto *child = new OpaqueFill(fill);
        auto *panel = new LumoraWorkspacePanel(scope, child, {}, &backdrop);
        panel->setGeometry(20, 20, 200, 160);
        backdrop.show();
        QApplication::processEvents();
        // Covers the whole child, two opposite corners where the curve runs, the whole panel, and
        // a strip 3 px wide on its left edge, where the border is.
        const std::pair<QWidget *, QRect> repaints[] = {
            {child, child->rect()},
            {child, QRect(0, 0, 40, 40)},
            {child, QRect(child->width() - 30, child->height() - 30, 30, 30)},
            {panel, panel->rect()},
            {panel, QRect(0, 60, 3, 20)},
        };
        for (const auto &[widget, area] : repaints) {
            widget->update(area);
            // update() just marks an area. Handling events after each one keeps the repaints
            // separate; otherwise they could merge into a single large one that hides a partial
            // fault.
            QApplication::processEvents();
        }
        // The screen holds the result of all the partial repaints, whereas grab() below paints
        // everything anew. Both are converted to one format because QImage treats pictures of
        // different formats as unequal.
        const QImage shown =
            backdrop.screen()->grabWindow(backdrop.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage fresh = backdrop.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), fresh.size());
        EXPECT_EQ(shown, fresh);
    }
}
