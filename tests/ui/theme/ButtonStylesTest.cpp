/*
 * Renders brand buttons in a shown window and compares pixels of the pictures with the brand
 * colours, then drives the buttons with synthetic mouse and key events to check clicks, focus and
 * the hand cursor. Most tests go through Fixture, which turns a style into a placed, visible
 * button with the pointer away and the focus cleared. From there a test changes the state and
 * takes a new picture, because a picture keeps the look of the moment it was taken. States build
 * on one another within a test, so the order of the steps matters.
 */
#include "ThemeTesting.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/HandCursor.h"
#include "ui/theme/Hover.h"
#include "ui/theme/KeyFocus.h"
#include "ui/theme/MenuRow.h"

#include <QPainter>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace ThemeTesting;

namespace {

// Counts how often the hand is put on or taken off a widget.
class CursorChanges : public QObject {
public:
    // Installing the filter transfers no ownership. Qt drops a filter when its object dies, so a
    // counter on the stack may go before the widget it watches.
    explicit CursorChanges(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    // Qt sends CursorChange for setCursor and unsetCursor alike, so both directions count. The
    // comparison adds 1 or 0, and returning false lets the event travel on to the widget.
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::CursorChange;
        return false;
    }
};

// The button is a child of the host and dies with it, so the raw pointer is good for as long as
// the fixture lives.
struct Fixture {
    Host host;
    BrandButton* button;

    // Takes the style over, so a fixture needs a fresh one. The window check is an EXPECT because
    // the ASSERT macros return from the function, which a constructor does not allow.
    explicit Fixture(std::unique_ptr<ButtonStyle> style) {
        button = new BrandButton(QStringLiteral("Label drucken"), std::move(style), &host);
        button->move(40, 40);
        button->resize(button->sizeHint());
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        // A pointer resting over the new window would start the button in its hover look and spoil
        // the idle picture.
        pointerAway(&host);
        // The window hands its only Tab stop the focus; the looks below are without the mark.
        button->clearFocus();
    }
    // The fill where no text or border is drawn: left padding, mid height.
    QColor fill() const { return picture(button).pixelColor(6, button->height() / 2); }
};

// The style comes from a factory, not as a ready object, because a unique_ptr can be handed to a
// button just once.
struct StyleCase {
    const char* name;
    std::function<std::unique_ptr<ButtonStyle>()> make;
    QColor idle, hovered, pressed, disabled;
};

// Translucent fills are expected as they look once blended over the page: ink at 0.35 lets 65
// percent of the page through. Ghost and quiet have no fill when idle or disabled, so the bare
// page is expected there.
std::vector<StyleCase> styleCases() {
    const QColor page = Brand::page;
    return {
        {"ink", [] { return std::make_unique<InkButtonStyle>(14); }, Brand::ink, Brand::inkHover,
         composed(Brand::withOpacity(Brand::inkHover, 0.85), page),
         composed(Brand::withOpacity(Brand::ink, 0.35), page)},
        {"ghost", [] { return std::make_unique<GhostButtonStyle>(14); }, page,
         composed(Brand::withOpacity(Brand::ink, 0.08), page), Brand::ink, page},
        {"quiet", [] { return std::make_unique<QuietButtonStyle>(14); }, page,
         composed(Brand::withOpacity(Brand::ivory, 0.7), page), Brand::ivory, page},
    };
}

// Lays the pictures out from left to right, aligned at the top, with 8 px after each. Pictures of
// 100x30 and 60x40 give a sheet of 176x40: 108 + 68 wide and as high as the taller one.
QImage sheet(const QList<QImage>& pictures) {
    int width = 0;
    int height = 0;
    for (const QImage& p : pictures) {
        width += p.width() + 8;
        height = std::max(height, p.height());
    }
    QImage out(width, height, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the gaps and the space below shorter pictures need a
    // fill first.
    out.fill(Brand::page);
    QPainter painter(&out);
    int x = 0;
    for (const QImage& p : pictures) {
        painter.drawImage(x, 0, p);
        x += p.width() + 8;
    }
    return out;
}

// The pointer stays over the button from the hover step to the end. That way the press is tested
// on a hovered button, and disabling is tested with the pointer still inside.
TEST(ButtonStyles, FillOfEachStateOverThePage) {
    for (const StyleCase& c : styleCases()) {
        // The styles share the same assertion lines, so the trace is what tells which style
        // failed.
        SCOPED_TRACE(c.name);
        Fixture f(c.make());
        QList<QImage> states;

        EXPECT_TRUE(near(f.fill(), c.idle));
        states << picture(f.button);

        pointerOver(f.button);
        EXPECT_TRUE(f.button->state().hot);
        EXPECT_TRUE(near(f.fill(), c.hovered));
        states << picture(f.button);

        // Pressed wins over hovered.
        QTest::mousePress(f.button, Qt::LeftButton, {}, f.button->rect().center());
        EXPECT_TRUE(near(f.fill(), c.pressed));
        states << picture(f.button);
        // The spy starts while the button is held down. The one click it sees therefore comes from
        // the release, which also ends the pressed look before the button is disabled.
        QSignalSpy clicked(f.button, &QAbstractButton::clicked);
        QTest::mouseRelease(f.button, Qt::LeftButton, {}, f.button->rect().center());
        EXPECT_EQ(clicked.count(), 1);

        // Disabled under the pointer: no hover look, whole look at 0.35.
        f.button->setEnabled(false);
        EXPECT_FALSE(f.button->state().hot);
        EXPECT_TRUE(near(f.fill(), c.disabled));
        states << picture(f.button);

        saveShot(
            sheet(states),
            QStringLiteral("button-%1-idle-hover-pressed-disabled").arg(QLatin1String(c.name)));
    }
}

TEST(ButtonStyles, GhostBorderAndPressedTextColours) {
    Fixture f(std::make_unique<GhostButtonStyle>(14));
    // Column 0 at mid height lies on the straight part of the left border, clear of the rounded
    // corners.
    const int mid = f.button->height() / 2;
    EXPECT_TRUE(near(picture(f.button).pixelColor(0, mid), Brand::ink));

    QTest::mousePress(f.button, Qt::LeftButton, {}, f.button->rect().center());
    // The picture has to be taken between press and release, as the pressed look ends with the
    // release.
    const QImage pressed = picture(f.button);
    QTest::mouseRelease(f.button, Qt::LeftButton, {}, f.button->rect().center());
    // Page-coloured title on the ink fill, the ink border around it.
    int pageText = 0;
    // Leaving out 16 px at the sides and 8 px at top and bottom keeps border and corners, where
    // the page shows through, out of the count. What is left in the page colour is the title.
    for (int x = 16; x < pressed.width() - 16; ++x) {
        for (int y = 8; y < pressed.height() - 8; ++y) {
            pageText += near(pressed.pixelColor(x, y), Brand::page, 10) ? 1 : 0;
        }
    }
    EXPECT_GT(pageText, 20);
    EXPECT_TRUE(near(pressed.pixelColor(0, mid), Brand::ink));

    f.button->setEnabled(false);
    EXPECT_TRUE(near(picture(f.button).pixelColor(0, mid),
                     composed(Brand::withOpacity(Brand::ink, 0.35), Brand::page)));
}

TEST(ButtonStyles, QuietTextDarkensOnlyUnderThePointer) {
    Fixture f(std::make_unique<QuietButtonStyle>(14));
    // Smoothed glyph edges are mixes of text and background, so the darkest pixel comes closest to
    // the true text colour. Brightness is the sum of the channels: (40, 30, 20) gives 90 and beats
    // (200, 190, 180) with 570. The search starts at 765, the sum for white.
    auto darkest = [&] {
        const QImage image = picture(f.button);
        int best = 255 * 3;
        QColor found;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() + c.green() + c.blue() < best) {
                    best = c.red() + c.green() + c.blue();
                    found = c;
                }
            }
        }
        return found;
    };
    EXPECT_TRUE(near(darkest(), Brand::inkSoft, 6));
    pointerOver(f.button);
    EXPECT_TRUE(near(darkest(), Brand::ink, 6));
}

TEST(ButtonStyles, InkWidthIsFixedOrTitlePlusPadding) {
    // The second argument fixes the width, whatever the title needs.
    BrandButton wide(QStringLiteral("Los"), InkButtonStyle(16, 220));
    EXPECT_EQ(wide.sizeHint().width(), 220);
    BrandButton natural(QStringLiteral("Los"), InkButtonStyle(16));
    const qreal title = QFontMetricsF(BrandFont::body(16, QFont::DemiBold))
                            .horizontalAdvance(QStringLiteral("Los"));
    // Padding is 18 px on each side, and rounding up comes last so that no fraction of the title
    // is cut. A title of 24.3 px gives 60.3 and so a width of 61.
    EXPECT_EQ(natural.sizeHint().width(), static_cast<int>(std::ceil(title + 36)));
    const qreal line = QFontMetricsF(BrandFont::body(16, QFont::DemiBold)).height();
    EXPECT_EQ(natural.sizeHint().height(), static_cast<int>(std::ceil(line + 18)));

    // The short title sits in the middle of the wide button.
    Host host;
    auto* shown = new BrandButton(QStringLiteral("Los"), InkButtonStyle(16, 220), &host);
    shown->resize(shown->sizeHint());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QImage image = picture(shown);
    int left = image.width();
    int right = 0;
    for (int x = 0; x < image.width(); ++x) {
        // The title is page-coloured on ink. Skipping ten rows at top and bottom keeps the page
        // showing at the rounded corners from being taken for text.
        for (int y = 10; y < image.height() - 10; ++y) {
            if (near(image.pixelColor(x, y), Brand::page, 40)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    EXPECT_NEAR((left + right) / 2.0, 110, 3);
    saveShot(image, QStringLiteral("button-ink-wide-220"));
}

TEST(ButtonStyles, ClicksCountOnlyInsideTheRoundedShape) {
    Fixture f(std::make_unique<InkButtonStyle>(14));
    QSignalSpy clicked(f.button, &QAbstractButton::clicked);
    // (0, 0) would mean "the centre" to QTest.
    QTest::mouseClick(f.button, Qt::LeftButton, {}, QPoint(1, 1));
    // The opposite corner, one pixel in from both edges, also lies outside the curve.
    QTest::mouseClick(f.button, Qt::LeftButton, {},
                      QPoint(f.button->width() - 2, f.button->height() - 2));
    EXPECT_EQ(clicked.count(), 0);
    // This click on the left side at mid height is the counter-check: the same spy does count once
    // the point is inside the shape.
    QTest::mouseClick(f.button, Qt::LeftButton, {}, QPoint(12, f.button->height() / 2));
    EXPECT_EQ(clicked.count(), 1);
    // A click leaves the focus where it was.
    EXPECT_FALSE(f.button->hasFocus());
}

TEST(KeyFocus, TabReachesAButtonThatShowsTheMarkAndTakesReturnBeforeTheWindow) {
    Fixture f(std::make_unique<GhostButtonStyle>(14));
    // A QShortcut listens in the whole window by default, so it competes with the focused button
    // for Return.
    auto* windowReturn = new QShortcut(QKeySequence(Qt::Key_Return), &f.host);
    QSignalSpy windowKey(windowReturn, &QShortcut::activated);
    QSignalSpy clicked(f.button, &QAbstractButton::clicked);
    EXPECT_EQ(f.button->focusPolicy(), Qt::TabFocus);
    // The fixture cleared the focus, so the Tab sent to the window has to move it to the button.
    QTest::keyClick(&f.host, Qt::Key_Tab);
    ASSERT_TRUE(f.button->hasFocus());

    // Return, Enter on the keypad and Space each click once, which makes three. The shortcut must
    // stay silent although Qt normally lets a matching shortcut go before the key press.
    QTest::keyClick(f.button, Qt::Key_Return);
    QTest::keyClick(f.button, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(f.button, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 3);
    EXPECT_EQ(windowKey.count(), 0);

    // Without the focus, Return is the window's again.
    f.button->clearFocus();
    QTest::keyClick(&f.host, Qt::Key_Return);
    EXPECT_EQ(windowKey.count(), 1);
    EXPECT_EQ(clicked.count(), 3);
}

TEST(HandCursor, ShownOnlyOverEnabledControlsAndPutOnOnce) {
    Fixture f(std::make_unique<InkButtonStyle>(14));
    // Created after the fixture, so cursor changes during its setup are not counted.
    CursorChanges changes(f.button);

    // Many movements inside push the hand once.
    for (int x = 10; x < 40; x += 5) {
        pointerOver(f.button, QPoint(x, 10));
    }
    EXPECT_EQ(f.button->cursor().shape(), Qt::PointingHandCursor);
    // The loop made six moves, at x 10, 15, 20, 25, 30 and 35, yet the cursor was set a single
    // time.
    EXPECT_EQ(changes.count, 1);

    // Disabled while the hand shows: the hand and the hover look end at once.
    f.button->setEnabled(false);
    // Qt sets WA_SetCursor while a widget has a cursor of its own. Asking for the cursor's shape
    // would fall back to the parent's and could not show that the hand was taken off.
    EXPECT_FALSE(f.button->testAttribute(Qt::WA_SetCursor));
    EXPECT_FALSE(f.button->state().hot);
    EXPECT_TRUE(f.button->findChild<Hover*>()->hovering()); // the pointer is still followed
    pointerOver(f.button, QPoint(30, 12));
    EXPECT_FALSE(f.button->testAttribute(Qt::WA_SetCursor));

    // Enabled again under the resting pointer: the look returns now, the hand at the next move.
    f.button->setEnabled(true);
    EXPECT_TRUE(f.button->state().hot);
    EXPECT_FALSE(f.button->testAttribute(Qt::WA_SetCursor));
    pointerOver(f.button, QPoint(32, 12));
    EXPECT_EQ(f.button->cursor().shape(), Qt::PointingHandCursor);

    pointerAway(&f.host);
    EXPECT_FALSE(f.button->testAttribute(Qt::WA_SetCursor));
}

TEST(HandCursor, ClickableThatDisappearsUnderThePointerDropsTheHand) {
    Host host;
    auto* row = new QWidget(&host);
    row->setGeometry(10, 10, 200, 40);
    handCursor(row);
    QObject::connect(new QObject(row), &QObject::destroyed, [] {});
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    pointerOver(row);
    EXPECT_EQ(row->cursor().shape(), Qt::PointingHandCursor);
    // A second call for the same widget hands back the object it already has, so repeated calls do
    // not stack up trackers.
    EXPECT_EQ(HandCursor::apply(row), handCursor(row));
    row->hide();
    EXPECT_FALSE(row->testAttribute(Qt::WA_SetCursor));
    EXPECT_FALSE(HandCursor::apply(row)->pushed());
}

} // namespace

// The focus mark of every button look is a line of its own: where it lies, the button without
// the focus shows its plain fill (no border that the mark would only darken), on the left edge
// and on the top edge alike, and the mark leaves the title untouched.
TEST(KeyFocus, EveryButtonLookShowsTheMarkAsALineOfItsOwn) {
    // The mark's colour belongs to the case, since the mark on the ink fill is a different tone
    // from the one on the light looks.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<ButtonStyle>()> make;
        QColor mark;
    };
    const std::vector<Case> cases{
        {"ink", [] { return std::make_unique<InkButtonStyle>(14); }, Brand::honey},
        {"ghost", [] { return std::make_unique<GhostButtonStyle>(14); }, Brand::honeyInk},
        {"quiet", [] { return std::make_unique<QuietButtonStyle>(14); }, Brand::honeyInk},
        {"menu row", [] { return std::make_unique<MenuRowStyle>(Brand::alert, Brand::alertBg); },
         Brand::honeyInk},
    };
    QList<QImage> shots;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.make());
        // A look that fills its row gets a width such as a menu would give it. The height stays as
        // the hint set it.
        if (f.button->buttonStyle().fillsWidth()) f.button->resize(220, f.button->height());
        const QImage plain = picture(f.button);
        f.button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(f.button->hasFocus());
        const QImage ringed = picture(f.button);
        shots << plain << ringed;
        // The plain fill: inside the padding, away from border and title.
        const QColor fill =
            plain.pixelColor(int(f.button->buttonStyle().paddingX()) - 1, f.button->height() / 2);
        // Walks inwards from an edge and counts points that were plain fill before and carry the
        // mark's colour now. If a border covers depth 0 and the mark depths 2 and 3, the result is
        // 2; a mark painted over the border would add nothing.
        const auto lineAlong = [&](auto at, int depth) {
            int marked = 0;
            for (int d = 0; d < depth; ++d) {
                const QPoint p = at(d);
                if (near(plain.pixelColor(p), fill, 6) && near(ringed.pixelColor(p), c.mark, 40))
                    ++marked;
            }
            return marked;
        };
        const int midY = f.button->height() / 2;
        const int midX = f.button->width() / 2;
        EXPECT_GE(lineAlong([&](int d) { return QPoint(d, midY); }, 8), 2) << "left edge";
        EXPECT_GE(lineAlong([&](int d) { return QPoint(midX, d); }, 6), 2) << "top edge";
        // The title is drawn as before: only the edge changed.
        const QRect title = f.button->rect().adjusted(
            int(f.button->buttonStyle().paddingX()), int(f.button->buttonStyle().paddingY()),
            -int(f.button->buttonStyle().paddingX()), -int(f.button->buttonStyle().paddingY()));
        // Compared pixel for pixel. The paddings are cut to whole numbers, so 8.4 becomes 8 and
        // the compared area is never smaller than the true title area.
        EXPECT_EQ(plain.copy(title), ringed.copy(title));
    }
    saveShot(sheet(shots), QStringLiteral("button-focus-rings"));
}
