// The small views every window shares: separators, captions, placeholders, the field style,
// and the pieces of an article line with their wrapping layout.
#include "UiTesting.h"
#include "assets/BrandAssets.h"
#include "ui/common/BrandFieldStyle.h"
#include "ui/common/Caption.h"
#include "ui/common/Flow.h"
#include "ui/common/Lines.h"
#include "ui/common/PackPills.h"
#include "ui/common/Placeholder.h"
#include "ui/common/PlainText.h"
#include "ui/common/QtyBadge.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"

#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>
#include <QVBoxLayout>
#include <limits>

using uitest::near;

namespace {

// As the width to fill, infinity is a limit that no line of children can exceed, so nothing wraps.
constexpr qreal unbounded = std::numeric_limits<qreal>::infinity();

// One input for Flow::arrange() with the result it must give. The cases fill the fields by
// position, so their order matters; `points` holds one top left corner for each entry of `sizes`.
struct FlowCase {
    const char* name;
    QList<QSizeF> sizes;
    qreal width;
    QSizeF size;
    QList<QPointF> points;
};

} // namespace

// Checks the arithmetic of the layout without a widget. With a gap of 6, 40 + 6 + 54 = 100 still
// fits a width of 100, while 40 + 6 + 55 = 101 wraps. The wrapped child then starts at y = 10 + 6
// = 16, which makes the whole 16 + 12 = 28 high. A child wider than the line is neither shrunk nor
// dropped: it keeps its 150, and the size grows with it.
TEST(Flow, ArrangesChildrenIntoLines) {
    const qreal s = 6;
    const QList<FlowCase> cases{
        {"no children", {}, 100, {0, 0}, {}},
        {"unbounded width keeps one line",
         {{40, 10}, {50, 20}, {60, 10}},
         unbounded,
         {162, 20},
         {{0, 0}, {46, 0}, {102, 0}}},
        {"exactly two and their gap stay", {{40, 10}, {54, 12}}, 100, {100, 12}, {{0, 0}, {46, 0}}},
        {"one more pixel wraps", {{40, 10}, {55, 12}}, 100, {55, 28}, {{0, 0}, {0, 16}}},
        {"width 0 puts each on its own line",
         {{40, 10}, {30, 20}, {20, 5}},
         0,
         {40, 47},
         {{0, 0}, {0, 16}, {0, 42}}},
        {"a too wide first child sticks out",
         {{150, 10}, {20, 10}},
         100,
         {150, 26},
         {{0, 0}, {0, 16}}},
        {"line height is the tallest of the line",
         {{30, 10}, {30, 30}, {60, 5}},
         70,
         {66, 41},
         {{0, 0}, {36, 0}, {0, 36}}},
    };
    // The expectations do not stop the loop, so one run reports each failing case by its name.
    for (const FlowCase& c : cases) {
        const Flow::Arrangement a = Flow::arrange(c.sizes, c.width, s);
        EXPECT_EQ(a.size, c.size) << c.name;
        EXPECT_EQ(a.points, c.points) << c.name;
    }
}

// The same arithmetic through the real layout. The host is never shown: setGeometry() is called by
// hand and must move the children itself.
TEST(Flow, PlacesWidgetsOfAHostAtTheirPoints) {
    QWidget host;
    auto* flow = new Flow(6, &host);
    QList<QWidget*> children;
    for (int w : {40, 54, 30}) {
        auto* child = new QWidget(&host);
        child->setFixedSize(w, 10);
        flow->addWidget(child);
        children << child;
    }
    // The rectangle starts at (5, 7), and that offset must be added to each point: the second
    // child sits at 5 + 40 + 6 = 51, and the third wraps to y = 7 + 10 + 6 = 23.
    flow->setGeometry(QRect(5, 7, 100, 100));
    EXPECT_EQ(children[0]->geometry(), QRect(5, 7, 40, 10));
    EXPECT_EQ(children[1]->geometry(), QRect(51, 7, 54, 10));
    EXPECT_EQ(children[2]->geometry(), QRect(5, 23, 30, 10));
    // Two lines of 10 and the gap between them make 26. The size hint instead assumes one line: 40
    // + 54 + 30 and two gaps of 6 give 136.
    EXPECT_EQ(flow->heightForWidth(100), 26);
    EXPECT_EQ(flow->sizeHint(), QSize(136, 10));
}

// The rules of the split, read from the cases: the first colon separates key and value, so "Text:
// Hallo: Welt" keeps its second colon in the value. The key is put in capitals, which turns ß into
// SS, and the blanks around the value go, the no-break space and the tab included.
TEST(PackPills, SplitsAttributesIntoKeyAndValue) {
    struct Case {
        QString attribute;
        std::optional<QString> key;
        QString value;
        bool muted;
    };
    // Without a key or without a value there is no key to show: ": Rot" gives "Rot" and "Farbe:"
    // gives "Farbe". Where neither side holds anything, as in "::" or three blanks, the text stays
    // as it came. A value is muted only as a whole word for "nothing", in capitals or not: "None"
    // is, "nope" is not.
    const QList<Case> cases{
        {"Farbe: Rot", "FARBE", "Rot", false},
        {"Gravur: keine", "GRAVUR", "keine", true},
        {"Geschenk", std::nullopt, "Geschenk", false},
        {"Text: Hallo: Welt", "TEXT", "Hallo: Welt", false},
        {": Rot", std::nullopt, "Rot", false},
        {"-", std::nullopt, "-", true},
        {"Farbe:", std::nullopt, "Farbe", false},
        {"   ", std::nullopt, "   ", false},
        {"", std::nullopt, "", false},
        {"::", std::nullopt, "::", false},
        {"Gravur: NEIN", "GRAVUR", "NEIN", true},
        {"Extra: None", "EXTRA", "None", true},
        {"Zusatz: -", "ZUSATZ", "-", true},
        {"Extra: nope", "EXTRA", "nope", false},
        {"Größe:\u00a0M\t", QStringLiteral("GRÖSSE"), "M", false},
        {" : ohne", std::nullopt, "ohne", true},
    };
    for (const Case& c : cases) {
        const AttributePill::Parts parts = AttributePill::parse(c.attribute);
        EXPECT_EQ(parts.key, c.key) << c.attribute.toStdString();
        EXPECT_EQ(parts.value, c.value) << c.attribute.toStdString();
        EXPECT_EQ(parts.muted, c.muted) << c.attribute.toStdString();
    }
}

// New attributes must reuse the pill at the same position instead of making another, so a pointer
// to the first pill taken before the change has to stay valid and show the new value.
TEST(PackPills, DrawsDarkAndMutedPillsAndKeepsThemByPosition) {
    PackPills pills({QStringLiteral("Farbe: Rot"), QStringLiteral("Gravur: keine")}, 15);
    ASSERT_EQ(pills.pills().size(), 2);
    EXPECT_EQ(pills.pills()[0]->fill(), Brand::ink);
    EXPECT_EQ(pills.pills()[1]->fill(), Brand::ivory);
    AttributePill* first = pills.pills()[0];
    pills.setAttributes({QStringLiteral("Farbe: Blau")});
    ASSERT_EQ(pills.pills().size(), 1);
    // Compares addresses, not contents: a pill built anew with the same text would fail here.
    EXPECT_EQ(pills.pills()[0], first);
    EXPECT_EQ(first->parts().value, QStringLiteral("Blau"));

    // An empty list must take no room at all, not even padding, or an article without attributes
    // would leave a gap.
    PackPills none({}, 15);
    EXPECT_EQ(none.sizeHint(), QSize(0, 0));
    EXPECT_EQ(none.heightForWidth(300), 0);
}

TEST(PackPills, ALongValueWrapsInsideItsPillWithinTheRow) {
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    // The sentence has 37 characters and comes four times, which makes 148: far more than one line
    // of 300 px holds at this size.
    const QString longValue = QStringLiteral("Gravur: ") +
                              QStringLiteral("Für die beste Oma der Welt, in Liebe ").repeated(4);
    auto* pills = new PackPills({longValue, QStringLiteral("Farbe: Rot")}, 15, &host);
    column->addWidget(pills);
    column->addStretch(1);
    uitest::showAt(&host, QSize(300, 400));
    AttributePill* wide = pills->pills()[0];
    EXPECT_LE(wide->geometry().right(), 300);
    // The size hint gives the height of the unwrapped pill, so a greater height proves the
    // wrapping.
    EXPECT_GT(wide->height(), wide->sizeHint().height()); // more than one line
    // The second pill goes below the wrapped one.
    EXPECT_GT(pills->pills()[1]->geometry().top(), wide->geometry().top());
    uitest::shoot(&host, QStringLiteral("pack-pills-wrapped"));
}

TEST(PackPills, AWrappedValueBreaksBetweenWords) {
    // Two words, the pill wide enough for one and a half: the first line ends after the first
    // word instead of cutting the second one in two.
    const QString word = QStringLiteral("Geburtstag");
    // The text has no colon, so the pill has no key, and the value starts right after the left
    // padding.
    AttributePill pill(word + u' ' + word, 15);
    // Has to be the font the pill draws its value in; with another one the widths measured below
    // would say nothing about the picture.
    const QFont font = BrandFont::body(15, QFont::Bold);
    const qreal wordWidth = QFontMetricsF(font).horizontalAdvance(word);
    const qreal padX = 0.7 * 15;
    // Room for 1.6 words between the paddings. Two words and a blank need more than 2, so the text
    // must wrap; a break at just any letter would fill the first line up to about 1.6 words.
    const int width = static_cast<int>(2 * padX + 1.6 * wordWidth);
    // No layout is at work here, so the height for the narrow width has to be asked for and set by
    // hand.
    pill.resize(width, pill.heightForWidth(width));
    const qreal lineHeight = QFontMetricsF(font).height();
    EXPECT_GE(pill.height(), 2 * lineHeight); // two lines, measured as drawn
    const QImage image = pill.grab().toImage();
    int inkRight = 0;
    const int padY = static_cast<int>(0.25 * 15);
    // Scans only the rows of the first line, leaving out two at its top and bottom so that neither
    // the pill's edge nor the second line gets in. The vertical padding is 0.25 * 15 = 3.75, cut
    // to 3.
    for (int y = padY + 2; y < padY + static_cast<int>(lineHeight) - 2; ++y) {
        // Inside the pill's rounded ends.
        for (int x = static_cast<int>(padX); x < image.width() - 12; ++x) {
            // The text is light on a dark pill, so a light pixel counts as text; the rightmost one
            // tells where the first line ends.
            if (image.pixelColor(x, y).lightness() > 160) inkRight = std::max(inkRight, x);
        }
    }
    // The first line ends with the first word, give or take 3 px for smoothed edges.
    EXPECT_LE(inkRight, padX + wordWidth + 3);
    // Guards the check above: if no light pixel were found, inkRight would stay 0 and pass it.
    EXPECT_GT(inkRight, padX + wordWidth / 2);
}

TEST(QtyBadge, OnlyTheExactTextOneIsPale) {
    struct Case {
        QString text;
        QColor fill;
        QColor ink;
    };
    // The badge compares text, not numbers: "01" has the value one and still gets the strong
    // colour, since only the text "1" is pale.
    for (const Case& c : QList<Case>{{"1", Brand::honeyTint, Brand::honeyInk},
                                     {"10", Brand::honey, Brand::ink},
                                     {"01", Brand::honey, Brand::ink},
                                     {"1.5", Brand::honey, Brand::ink}}) {
        QtyBadge badge(c.text, 21);
        EXPECT_EQ(badge.fill(), c.fill) << c.text.toStdString();
        EXPECT_EQ(badge.ink(), c.ink) << c.text.toStdString();
        // U+00D7 is the multiplication sign, so "1" is shown as "1×".
        EXPECT_EQ(badge.shown(), c.text + QChar(0x00D7));
    }
}

// The capitals turn ß into SS, so the text may grow longer. Tags are put in capitals like any
// other text, and the plain text format keeps the label from reading them as markup.
TEST(Caption, ShowsItsTextInCapitalsAsPlainText) {
    Caption caption(QStringLiteral("Straße <b>und</b> Größe"));
    EXPECT_EQ(caption.text(), QStringLiteral("STRASSE <B>UND</B> GRÖSSE"));
    EXPECT_EQ(caption.textFormat(), Qt::PlainText);
    EXPECT_EQ(caption.palette().color(QPalette::WindowText), Brand::honeyInk);
}

TEST(PlainText, ToolTipShowsMarkupFromOutsideLiterally) {
    const QString message = QStringLiteral("<b>Fehler</b> bei <img src=x>\nStand 12:00 Uhr.");
    QTextDocument shown;
    // setHtml() reads its input as HTML in any case, so a tag that was not escaped would vanish
    // from the plain text, and so would a bare line break. Getting the message back unchanged
    // proves that both were converted.
    shown.setHtml(PlainText::toolTip(message));
    EXPECT_EQ(shown.toPlainText(), message);
    const QString plain = QStringLiteral("Zeitüberschreitung\nStand 12:00 Uhr.");
    // A text without markup comes back as it is, with no escapes or tags added.
    EXPECT_EQ(PlainText::toolTip(plain), plain);
}

// The window is far wider than the column may get, so the limit has to take effect. The centre of
// 1200 x 700 is (600, 350); 2 px are allowed for rounding when an odd remainder is split.
TEST(Placeholder, KeepsItsColumnNarrowAndCentredInAWideWindow) {
    Placeholder panel(QStringLiteral("Keine offenen Bestellungen"),
                      QStringLiteral("Alles verschickt. <b>nicht fett</b>"));
    uitest::showAt(&panel, QSize(1200, 700));
    const QRect column = named(&panel, "placeholderColumn")->geometry();
    EXPECT_LE(column.width(), Placeholder::maxColumnWidth);
    EXPECT_NEAR(column.center().x(), 600, 2);
    EXPECT_NEAR(column.center().y(), 350, 2);
    EXPECT_EQ(named<QLabel>(&panel, "placeholderText")->textFormat(), Qt::PlainText);
    // The logo ships with the sources, so it stands above the title.
    ASSERT_TRUE(BrandAssets::logo().has_value());
    EXPECT_LT(named<QLabel>(&panel, "placeholderLogo")->geometry().bottom(),
              named<QLabel>(&panel, "placeholderTitle")->geometry().top());
    // A corner pixel, far from the centred column, shows the panel's own background.
    EXPECT_TRUE(near(panel.grab().toImage().pixelColor(5, 5), Brand::page));
    uitest::shoot(&panel, QStringLiteral("placeholder"));
}

TEST(BrandFieldStyle, DrawsAPageFieldWithALineOutlineAndNoFrame) {
    QWidget group;
    auto* column = new QVBoxLayout(&group);
    auto* field = new QLineEdit(QStringLiteral("Lindenweg"), &group);
    column->addWidget(field);
    BrandFieldStyle::applyToGroup(&group);
    // The group gets another background than the field, so the page colour found inside the
    // outline can only come from the field itself. Changing a copy of the group's palette leaves
    // its other colours as they were.
    QPalette palette = group.palette();
    palette.setColor(QPalette::Window, Brand::ivory);
    group.setPalette(palette);
    group.setAutoFillBackground(true);
    uitest::showAt(&group, QSize(240, 80));
    // Without the cursor first (the window hands it to its only field).
    field->clearFocus();
    uitest::settle();
    const QImage image = uitest::shoot(&group, QStringLiteral("field"));
    const QRect box = field->geometry();
    // Outline on the left edge halfway down, page colour just inside it.
    EXPECT_TRUE(near(image.pixelColor(box.left(), box.center().y()), Brand::line, 8));
    // Three pixels in is clear of the outline here and of the 2 px ring later, so both pictures
    // can be checked at the same spot.
    EXPECT_TRUE(near(image.pixelColor(box.left() + 3, box.center().y()), Brand::page));
    // The text starts 10 px in (the first glyph's ink a pixel or two later).
    int textLeft = -1;
    // Goes column by column from the left, so the first dark pixel found is the leftmost of the
    // text; both loops end with it. If there is none, textLeft stays -1 and the lower bound below
    // fails.
    for (int x = box.left() + 2; x < box.right() && textLeft < 0; ++x) {
        for (int y = box.top() + 3; y < box.bottom() - 3 && textLeft < 0; ++y) {
            if (image.pixelColor(x, y).lightness() < 150) textLeft = x - box.left();
        }
    }
    EXPECT_GE(textLeft, 10);
    EXPECT_LE(textLeft, 13);

    // With the cursor: the focus mark, a 2 px ring in the dark accent, the text where it was.
    field->setFocus();
    uitest::settle();
    const QImage focused = uitest::shoot(&group, QStringLiteral("field-focused"));
    EXPECT_TRUE(near(focused.pixelColor(box.left(), box.center().y()), Brand::honeyInk, 8));
    EXPECT_TRUE(near(focused.pixelColor(box.left() + 1, box.center().y()), Brand::honeyInk, 8));
    EXPECT_TRUE(near(focused.pixelColor(box.left() + 3, box.center().y()), Brand::page));
    int focusedTextLeft = -1;
    // Starts one pixel further right than before, because the ring covers the first two and is
    // dark enough to be taken for text.
    for (int x = box.left() + 3; x < box.right() && focusedTextLeft < 0; ++x) {
        // Clear of the ring's rounded corners.
        for (int y = box.top() + 8; y < box.bottom() - 8 && focusedTextLeft < 0; ++y) {
            if (focused.pixelColor(x, y).lightness() < 150) focusedTextLeft = x - box.left();
        }
    }
    // The ring is thicker than the outline but must not push the text aside, or it would jump with
    // each change of focus.
    EXPECT_EQ(focusedTextLeft, textLeft);
}

// The lines are resized by hand and drawn by grab() without a window. The maximum of 1 px keeps a
// layout from stretching them into bars.
TEST(Lines, AreOnePixelOfTheLineColour) {
    HLine h;
    VLine v;
    h.resize(50, 1);
    v.resize(1, 50);
    EXPECT_EQ(h.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(h.maximumHeight(), 1);
    EXPECT_EQ(v.maximumWidth(), 1);
    EXPECT_TRUE(near(h.grab().toImage().pixelColor(10, 0), Brand::line));
    EXPECT_TRUE(near(v.grab().toImage().pixelColor(0, 10), Brand::line));
}
