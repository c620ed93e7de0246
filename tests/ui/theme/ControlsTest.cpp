/*
 * Puts menu rows, the menu line, pills, segments and the switch into shown windows, and checks
 * them by pixels of their pictures and by what a synthetic click sets off. Host windows own the
 * widgets placed in them, so the raw pointers last until the test ends. Segments adds a value
 * outside the control that is read and written through two callbacks, which lets a test see both
 * sides of that binding. Checks that depend on icon files look for one on disk first and are left
 * out if it is not there.
 */
#include "ThemeTesting.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/BrandIcon.h"
#include "ui/theme/Hover.h"
#include "ui/theme/MenuLine.h"
#include "ui/theme/MenuRow.h"
#include "ui/theme/Pill.h"
#include "ui/theme/SegmentPills.h"
#include "ui/theme/Switch.h"

#include <QFrame>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace ThemeTesting;

namespace {

// The leftmost column holding a pixel of `colour` in the given row band of an image.
int firstColumnOf(const QImage& image, QColor colour, int top, int bottom, int tolerance = 40) {
    // Columns form the outer loop, so the first hit is the leftmost one whatever its row. The row
    // `bottom` itself is not searched.
    for (int x = 0; x < image.width(); ++x) {
        for (int y = top; y < bottom; ++y) {
            if (near(image.pixelColor(x, y), colour, tolerance)) {
                return x;
            }
        }
    }
    // -1 cannot be a column, so callers can tell a missing colour from a hit at column 0.
    return -1;
}

TEST(MenuRow, ClosesItsPopoverBeforeRunningTheActionOnce) {
    // A real popup window, because no dismiss callback is set here: the row has to close the
    // window around it by itself. The palette gives it a known background for the colour searches.
    QFrame popup(nullptr, Qt::Popup);
    popup.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Brand::surface);
    popup.setPalette(palette);
    auto* column = new QVBoxLayout(&popup);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(1);
    QStringList calls;
    // The action looks at the popup when it runs, so the recorded text tells whether the menu was
    // already closed by then.
    auto* narrow =
        new MenuRow(QStringLiteral("Bestellung in Billbee öffnen"),
                    QStringLiteral("arrow.up.forward.square"), Brand::ink, Brand::ivory,
                    [&] { calls << (popup.isVisible() ? "action, menu open" : "action"); });
    auto* wide =
        new MenuRow(QStringLiteral("Bestellung stornieren"), QStringLiteral("xmark.circle"),
                    Brand::alert, Brand::alertBg, [&] { calls << QStringLiteral("storno"); });
    column->addWidget(narrow);
    column->addWidget(new MenuLine);
    column->addWidget(wide);
    // Less the 6 px margins on both sides, this leaves 260 px for the rows.
    popup.setFixedWidth(272);
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    // Two pixels above the lower edge is inside the 6 px margin, so no row shows its hover wash in
    // the picture.
    QTest::mouseMove(&popup, QPoint(200, popup.height() - 2));

    // The titles start in the same column whatever the symbol's width.
    const QImage shot = popup.grab().toImage().convertToFormat(QImage::Format_RGB32);
    saveShot(shot, QStringLiteral("menu-rows"));
    // The picture covers the whole popup, so the row's own position can be used as image
    // coordinates. Trimming 4 px at top and bottom keeps the search inside the row.
    const int titleX1 =
        firstColumnOf(shot, Brand::ink, narrow->y() + 4, narrow->y() + narrow->height() - 4);
    const int titleX2 =
        firstColumnOf(shot, Brand::alert, wide->y() + 4, wide->y() + wide->height() - 4);
    // Without the icon files there is no symbol to find, and the first coloured column would
    // belong to the title.
    if (QFile::exists(
            QStringLiteral(STAPELMAUS_SOURCE_DIR "/resources/icons/regular/x-circle.svg"))) {
        // Both rows begin with their symbol inside the 16 px column...
        EXPECT_GE(titleX1, narrow->x() + 10);
        EXPECT_LT(titleX1, narrow->x() + 10 + BrandButton::symbolColumn);
    }
    // ...and their titles begin at the same x.
    auto titleStart = [&](MenuRow* row, QColor tone) {
        // The cut begins 2 px past the symbol column, so no part of a symbol can pass for a
        // letter. Both results count from the same offset, so equal numbers mean equal positions
        // in the popup.
        return firstColumnOf(shot.copy(row->x() + 10 + BrandButton::symbolColumn + 2, row->y() + 3,
                                       200, row->height() - 6),
                             tone, 0, row->height() - 6);
    };
    EXPECT_EQ(titleStart(narrow, Brand::ink), titleStart(wide, Brand::alert));
    EXPECT_GE(titleX2, 0);

    QTest::mouseClick(narrow, Qt::LeftButton);
    // Comparing the whole list checks two things at once: the action ran a single time, and the
    // menu was no longer visible when it did.
    EXPECT_EQ(calls, QStringList{QStringLiteral("action")});
    EXPECT_FALSE(popup.isVisible());
}

TEST(MenuRow, WashFollowsPointerAndPressAndAnEntryRefusedIsGreyed) {
    Host host;
    auto* row = new MenuRow(
        QStringLiteral("Verschieben"), QStringLiteral("clock.arrow.circlepath"), Brand::ink,
        Brand::ivory, [] {}, &host);
    // This row sits in an ordinary window, so an empty dismiss stands in for closing a menu when
    // the press and release below make a click.
    row->setDismiss([] {});
    row->setGeometry(10, 10, 260, row->sizeHint().height());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    pointerAway(&host);
    // Six pixels from the right edge, x 254 in a row 260 wide, is well past the end of the title,
    // so the point shows the wash alone.
    auto fill = [&] { return picture(row).pixelColor(row->width() - 6, row->height() / 2); };
    EXPECT_TRUE(near(fill(), Brand::page));
    pointerOver(row);
    // Hovering lays ivory at 0.6 over the page, while the press further down shows it in full. The
    // two steps can therefore be told apart by colour.
    EXPECT_TRUE(near(fill(), composed(Brand::withOpacity(Brand::ivory, 0.6), Brand::page)));
    QTest::mousePress(row, Qt::LeftButton, {}, row->rect().center());
    EXPECT_TRUE(near(fill(), Brand::ivory));
    QTest::mouseRelease(row, Qt::LeftButton, {}, row->rect().center());
    // An entry that cannot be chosen now is drawn greyed, like every disabled control.
    EXPECT_EQ(row->buttonStyle().look(row->state()).opacity, 1.0);
    row->setEnabled(false);
    // Asks the style for the look of the current state instead of measuring a blended pixel, so
    // the exact opacity can be compared.
    EXPECT_EQ(row->buttonStyle().look(row->state()).opacity, disabledOpacity);
    EXPECT_EQ(row->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

TEST(MenuLine, OnePixelLineInsetSixAndFive) {
    Host host;
    auto* line = new MenuLine(&host);
    line->setGeometry(0, 0, 100, line->sizeHint().height());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // The height is made of 5 px above, the line itself and 5 px below, which puts the line in row
    // 5.
    EXPECT_EQ(line->height(), 11);
    const QImage image = picture(line);
    // A tolerance of 0 demands a line on whole pixels; one that is half a pixel off would smear
    // over two rows. With an inset of 6 in a width of 100 it runs from column 6 to column 93, and
    // the neighbours 5 and 94 stay page.
    EXPECT_TRUE(near(image.pixelColor(50, 5), Brand::line, 0));
    EXPECT_TRUE(near(image.pixelColor(50, 4), Brand::page, 0));
    EXPECT_TRUE(near(image.pixelColor(50, 6), Brand::page, 0));
    EXPECT_TRUE(near(image.pixelColor(5, 5), Brand::page, 0));
    EXPECT_TRUE(near(image.pixelColor(6, 5), Brand::line, 0));
    EXPECT_TRUE(near(image.pixelColor(93, 5), Brand::line, 0));
    EXPECT_TRUE(near(image.pixelColor(94, 5), Brand::page, 0));
}

TEST(Pill, PaddingScalesWithSize) {
    const struct {
        qreal size;
        QFont::Weight weight;
        // Both paddings follow the font size, by 0.7 across and 0.25 down: size 12 gives 8.4 and
        // 3, size 10 gives 7 and 2.5.
        qreal padX, padY;
    } table[] = {{12, QFont::Medium, 8.4, 3}, {10, QFont::Bold, 7, 2.5}};
    for (const auto& row : table) {
        Pill pill(QStringLiteral("Etsy"), Brand::honeyTint, Brand::honeyInk, row.size, row.weight);
        EXPECT_DOUBLE_EQ(pill.paddingX(), row.padX);
        EXPECT_DOUBLE_EQ(pill.paddingY(), row.padY);
        const QFontMetricsF metrics(BrandFont::body(row.size, row.weight));
        // The sum is rounded up once, at the end. A text 24.3 px wide at size 12 needs 24.3 + 16.8
        // = 41.1 and so gets 42.
        EXPECT_EQ(pill.sizeHint(),
                  QSize(static_cast<int>(std::ceil(
                            metrics.horizontalAdvance(QStringLiteral("Etsy")) + 2 * row.padX)),
                        static_cast<int>(std::ceil(metrics.height() + 2 * row.padY))));
    }

    Host host;
    // At size 12 the two side paddings come to 16.8 px. If the tags were read as markup, the pill
    // would be about that much wider than the bare word, well short of the 40 px asked for below.
    auto* pill = new Pill(QStringLiteral("<b>Shopify</b>"), Brand::ink, Brand::honeyBright, 12,
                          QFont::DemiBold, &host);
    pill->move(10, 10);
    pill->resize(pill->sizeHint());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QImage image = picture(pill);
    saveShot(image, QStringLiteral("pill"));
    // A capsule: the corners stay page-coloured, the middle of the left end is filled.
    EXPECT_TRUE(near(image.pixelColor(0, 0), Brand::page, 2));
    // Two pixels in from the curved end the edge smoothing can still tint the fill a little, hence
    // the wider tolerance.
    EXPECT_TRUE(near(image.pixelColor(2, image.height() / 2), Brand::ink, 12));
    // Outside text stays text: the tags are part of what is shown, not markup.
    EXPECT_GT(pill->sizeHint().width(), QFontMetricsF(BrandFont::body(12, QFont::DemiBold))
                                                .horizontalAdvance(QStringLiteral("Shopify")) +
                                            40);
}

enum class Window { today, week, month };

// The control's callbacks hold this object's address, so it has to stay where it was built. The
// pills belong to the host.
struct Segments {
    Host host;
    std::optional<Window> value; // nullopt: a value that matches no option
    // Counts calls of the setter, which shows a write even when it stores the value that was there
    // before.
    int writes = 0;
    SegmentPills<std::optional<Window>>* pills;

    // The value is set before the control is built, so a getter called during construction already
    // finds it. The pair of lambdas is the binding, and the list after it gives the options in
    // display order.
    explicit Segments(std::optional<Window> start) : value(start) {
        pills =
            new SegmentPills<std::optional<Window>>({[this] { return value; },
                                                     [this](const std::optional<Window>& v) {
                                                         value = v;
                                                         ++writes;
                                                     }},
                                                    {{Window::today, QStringLiteral("Heute")},
                                                     {Window::week, QStringLiteral("7 Tage")},
                                                     {Window::month, QStringLiteral("30 Tage")}},
                                                    &host);
        pills->move(20, 20);
        pills->resize(pills->sizeHint());
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        pointerAway(&host);
    }
    // One entry per segment, in the order of the options, so a whole row can be compared at once.
    QList<bool> selected() const {
        QList<bool> out;
        for (auto* s : pills->segments()) {
            out << s->selected();
        }
        return out;
    }
};

TEST(SegmentPills, ClickWritesTheBindingAlsoForTheChosenSegment) {
    Segments s(Window::week);
    EXPECT_EQ(s.selected(), (QList<bool>{false, true, false}));
    saveShot(picture(s.pills), QStringLiteral("segments-week"));

    // The signal is declared in the base class because Qt's signal machinery does not support
    // class templates.
    QSignalSpy chosen(s.pills, &SegmentPillsBase::chosen);
    // Segment 1 is the one already chosen. The value stays at week, so the write counter and the
    // signal are what reveal the click.
    QTest::mouseClick(s.pills->segments()[1], Qt::LeftButton);
    EXPECT_EQ(s.writes, 1);
    EXPECT_EQ(s.value, Window::week);

    QTest::mouseClick(s.pills->segments()[2], Qt::LeftButton);
    EXPECT_EQ(s.writes, 2);
    EXPECT_EQ(s.value, Window::month);
    EXPECT_EQ(s.selected(), (QList<bool>{false, false, true}));
    EXPECT_EQ(chosen.count(), 2);

    // The caller changes its value; sync() shows it.
    s.value = Window::today;
    s.pills->sync();
    EXPECT_EQ(s.selected(), (QList<bool>{true, false, false}));
}

TEST(SegmentPills, NoMatchingValueShowsNothingSelected) {
    // An empty optional equals none of the three options, so no segment may fall back to being
    // selected.
    Segments s(std::nullopt);
    EXPECT_EQ(s.selected(), (QList<bool>{false, false, false}));
    QTest::mouseClick(s.pills->segments()[0], Qt::LeftButton);
    EXPECT_EQ(s.value, Window::today);
    EXPECT_EQ(s.selected(), (QList<bool>{true, false, false}));
}

TEST(SegmentPills, HoverLookAndTrack) {
    Segments s(Window::today);
    SegmentButton* other = s.pills->segments()[2];
    // Four pixels in from the segment's left edge lies in its padding, where no letter covers the
    // fill.
    const QPoint inPadding(4, other->height() / 2);
    auto fillOf = [&](SegmentButton* segment) {
        // Takes the picture of the whole control and adds the segment's position, so that a
        // translucent segment is seen over the track behind it.
        return picture(s.pills).pixelColor(segment->x() + inPadding.x(),
                                           segment->y() + inPadding.y());
    };
    const QColor track = composed(Brand::withOpacity(Brand::ivory, 0.7), Brand::page);
    EXPECT_TRUE(near(fillOf(other), track));
    EXPECT_TRUE(near(fillOf(s.pills->segments()[0]), Brand::surface));
    EXPECT_TRUE(near(picture(s.pills).pixelColor(1, s.pills->height() / 2), track));

    pointerOver(other);
    EXPECT_TRUE(other->hot());
    // Two blends in a row: the track is ivory at 0.7 over the page, and the hover look lays the
    // surface colour at 0.5 over that result.
    EXPECT_TRUE(near(fillOf(other), composed(Brand::withOpacity(Brand::surface, 0.5), track)));
    EXPECT_EQ(other->cursor().shape(), Qt::PointingHandCursor);
    saveShot(picture(s.pills), QStringLiteral("segments-today-hover-30"));
    pointerAway(&s.host);
    EXPECT_TRUE(near(fillOf(other), track));

    // Inside a disabled part of the window: no hover look, no hand.
    s.host.setEnabled(false);
    // The host was disabled, not the segment. Qt passes that state down to child widgets, so the
    // segment has to react to a change it inherits.
    pointerOver(other);
    EXPECT_FALSE(other->hot());
    EXPECT_FALSE(other->testAttribute(Qt::WA_SetCursor));
    EXPECT_TRUE(near(fillOf(other), track));
}

TEST(BrandIcon, SymbolsMapOntoTheIconSetAndAreTinted) {
    EXPECT_EQ(BrandIcon::phosphorName(QStringLiteral("xmark")), QStringLiteral("x"));
    EXPECT_EQ(BrandIcon::phosphorName(QStringLiteral("exclamationmark.triangle.fill")),
              QStringLiteral("warning-fill"));
    EXPECT_EQ(BrandIcon::phosphorName(QStringLiteral("printer")), QStringLiteral("printer"));
    // An unknown symbol gives a null pixmap, and this can be checked without the icon files.
    EXPECT_TRUE(BrandIcon::pixmap(QStringLiteral("kein-solches-symbol"), Brand::ink, 16).isNull());
    // Skipping ends the test here, after the name checks above have run.
    if (!QFile::exists(
            QStringLiteral(STAPELMAUS_SOURCE_DIR "/resources/icons/regular/printer.svg"))) {
        GTEST_SKIP() << "icons not fetched (scripts/assets)";
    }
    const QImage printer = BrandIcon::pixmap(QStringLiteral("printer"), Brand::alert, 32).toImage();
    // An ASSERT, because the loops below read all 32 by 32 pixels.
    ASSERT_EQ(printer.size(), QSize(32, 32));
    int tinted = 0;
    for (int x = 0; x < 32; ++x) {
        for (int y = 0; y < 32; ++y) {
            const QColor c = printer.pixelColor(x, y);
            // Pixels on the edge of the drawing are partly transparent, and their colour may
            // suffer from rounding, so the exact tint is checked on opaque pixels alone.
            if (c.alpha() == 255) {
                EXPECT_TRUE(near(c, Brand::alert, 1));
                ++tinted;
            }
        }
    }
    // Without this an empty picture would pass, since the loop would have had no opaque pixel to
    // compare.
    EXPECT_GT(tinted, 50);
}

TEST(Switch, ClickFlipsAndReportsTheSellersChoiceOnly) {
    Host host;
    auto* toggle = new Switch(&host);
    toggle->move(20, 20);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    pointerAway(&host);
    QSignalSpy clicks(toggle, &Switch::clicked);

    // Off: the knob sits at the leading end of a pale track, inside the room for the ring.
    const int m = Switch::ringMargin;
    const int mid = m + Switch::trackSize.height() / 2;
    // The two points mirror each other, both 7 px past the inset from their end of the track.
    // Where the knob is at one, the bare track shows at the other, and switching on swaps them.
    const int knobOff = m + Switch::knobInset + 7;
    const int knobOn = m + Switch::trackSize.width() - Switch::knobInset - 7;
    QImage image = picture(toggle);
    saveShot(image, QStringLiteral("switch-off"));
    EXPECT_TRUE(near(image.pixelColor(knobOff, mid), Brand::surface));
    EXPECT_TRUE(near(image.pixelColor(knobOn, mid), Brand::line));

    QTest::mouseClick(toggle, Qt::LeftButton);
    // An ASSERT, since the next line reads the first recorded signal. Its argument carries the new
    // state.
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_TRUE(clicks.at(0).at(0).toBool());
    EXPECT_TRUE(toggle->isChecked());
    pointerAway(&host);
    image = picture(toggle);
    saveShot(image, QStringLiteral("switch-on"));
    EXPECT_TRUE(near(image.pixelColor(knobOn, mid), Brand::surface));
    EXPECT_TRUE(near(image.pixelColor(knobOff, mid), Brand::honey));

    // A sync from code is no choice of the seller's.
    toggle->setChecked(false);
    EXPECT_EQ(clicks.count(), 1);

    // Disabled: dimmed, and a click changes nothing.
    toggle->setEnabled(false);
    // Qt does not deliver mouse input to a disabled widget, so both the count and the state must
    // stay as they were.
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(toggle->isChecked());
    image = picture(toggle);
    // The switch is off, so this point shows the bare track, here at 0.35 over the page.
    EXPECT_TRUE(near(image.pixelColor(knobOn, mid),
                     composed(Brand::withOpacity(Brand::line, 0.35), Brand::page)));
}

TEST(Switch, TheFocusShowsAsARingApartFromTheTrackOnAndOff) {
    Host host;
    auto* toggle = new Switch(&host);
    toggle->setFocusPolicy(Qt::TabFocus);
    toggle->move(20, 20);
    // A second switch gives the focus somewhere else to go, so the first can be pictured without
    // it in both rounds.
    auto* other = new Switch(&host);
    other->setFocusPolicy(Qt::TabFocus);
    other->move(80, 20);
    host.show();
    // Waits for the window to be active, not merely exposed, because a widget has the keyboard
    // focus only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    pointerAway(&host);
    const int m = Switch::ringMargin;
    const QSize outer = Switch::outerSize;
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        // Set before both pictures are taken, so that the focus is the one thing that differs
        // between them.
        toggle->setChecked(on);
        other->setFocus(Qt::TabFocusReason);
        const QImage plain = picture(toggle);
        toggle->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(toggle->hasFocus());
        const QImage focused = picture(toggle);
        saveShot(focused,
                 on ? QStringLiteral("switch-on-focused") : QStringLiteral("switch-off-focused"));
        // The ring in the dark accent on all four sides, a page-coloured gap between it and
        // the track, and the track itself as it was.
        for (const QPoint at :
             {QPoint(1, outer.height() / 2), QPoint(outer.width() - 2, outer.height() / 2),
              QPoint(outer.width() / 2, 1), QPoint(outer.width() / 2, outer.height() - 2)}) {
            EXPECT_TRUE(near(focused.pixelColor(at), Brand::honeyInk, 40))
                << at.x() << "," << at.y();
            EXPECT_TRUE(near(plain.pixelColor(at), Brand::page, 4)) << at.x() << "," << at.y();
        }
        // One pixel less than the margin is the last one outside the track, so the page must still
        // show there between ring and track.
        EXPECT_TRUE(near(focused.pixelColor(m - 1, outer.height() / 2), Brand::page, 30));
        EXPECT_TRUE(near(focused.pixelColor(outer.width() / 2, m - 1), Brand::page, 30));
        const QPoint track(outer.width() / 2, outer.height() / 2);
        EXPECT_EQ(focused.pixelColor(track), plain.pixelColor(track));
        // Plainly seen: a whole ring's worth of pixels changed.
        int changed = 0;
        // The tolerance of 60 passes over faint shifts from smoothing, so what is counted are
        // changes the eye can see.
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                if (!near(plain.pixelColor(x, y), focused.pixelColor(x, y), 60)) ++changed;
        EXPECT_GT(changed, 150);
    }
}

} // namespace
