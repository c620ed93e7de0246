// The article-line pieces of the packing table: the SKU tag and the note quote.
#include "MainWindowTesting.h"
#include "ui/main/Quote.h"
#include "ui/main/SkuTag.h"
#include "ui/theme/Brand.h"

#include <QLabel>
#include <QVBoxLayout>

// Checks two small widgets without a store: a SKU tag must show markup characters literally and
// take no focus, and a quote must stretch its bar to the height of a wrapping note.
TEST(SkuTag, ShowsCaptionAndNumberOnOneLine) {
    SkuTag tag(QStringLiteral("LZ-<i>7</i>"), 15);
    const QLabel* number = named<QLabel>(&tag, "skuNumber");
    EXPECT_EQ(number->text(), QStringLiteral("LZ-<i>7</i>"));
    EXPECT_EQ(number->textFormat(), Qt::PlainText);
    EXPECT_EQ(number->focusPolicy(), Qt::NoFocus);
}

TEST(Quote, GrowsWithALongNoteAndTheBarWithIt) {
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* note = new QLabel(
        QStringLiteral("Bitte ohne Rechnung verschicken, es ist ein Geschenk. ").repeated(6));
    note->setWordWrap(true);
    auto* quote = new Quote(Brand::alert, note, &host);
    column->addWidget(quote);
    column->addStretch(1);
    mw::showAt(&host, QSize(320, 400));
    EXPECT_GT(note->height(), 3 * note->fontMetrics().height());
    auto* bar = quote->findChild<QWidget*>(QStringLiteral("quoteBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->height(), quote->height());
    EXPECT_EQ(bar->width(), 3);
    // QRect::right() is left + width - 1, hence the extra -1: a bar at 0, 3 wide, has right() 2,
    // and a note at 14 gives 14 - 2 - 1 = 11 free pixels.
    EXPECT_EQ(note->geometry().left() - bar->geometry().right() - 1, 11);
}
