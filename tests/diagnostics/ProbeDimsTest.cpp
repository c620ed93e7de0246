/*
 * Runs the probe that lists article fields against the fake service and compares the lines it
 * prints. A test first sets the answer for the one products page, then calls run(), which waits
 * for the coroutine and gives its exit status, and afterwards reads the collected lines. Success
 * ends with 0; missing credentials, an unreadable body and an HTTP error end with 1.
 */
#include "ProbeTestSupport.h"

namespace {

class ProbeDimsTest : public ProbeTest {
protected:
    int run() { return test_support::awaitTask(ProbeDims::run(setup())); }
};

const char* const productsPath = "/products?pageSize=250&page=1";

} // namespace

TEST_F(ProbeDimsTest, ListsTheFieldsAndCountsTheFilledOnes) {
    // Ten characters more than the 40 the probe prints of a title.
    const QString fifty(50, u'T');
    fake.answer("GET", productsPath,
                fake::Reply::json(QStringLiteral(R"({"Data": [
        {"SKU": "A-1", "Title": [{"Text": "%1"}], "WeightNet": 0.5, "LengthCm": 0,
         "Height": "0", "WIDTH": "", "Depth": null, "ShippingSize": "12", "Price": 3},
        {"SKU": null, "Title": [], "Weight": 120, "LengthCm": 2.0},
        {"Title": "kein Titel", "Price": 1},
        {"SKU": 7, "Title": [{"Lang": "DE"}], "DimensionInfo": {"a": 1}, "Weight": true}]})")
                                      .arg(fifty)
                                      .toUtf8()));
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(targets(), QStringList{QStringLiteral("GET ") + QLatin1String(productsPath)});
    // The field names come from the first article alone, sorted with capitals first: Weight and
    // DimensionInfo of later articles are absent. A null SKU prints "null", a missing one "–".
    // Zero, "0", an empty text and null do not count as filled, while true does, so Weight has 120
    // and true, 2/4.
    EXPECT_EQ(
        lines,
        (QStringList{"Felder im Artikel: Depth, Height, LengthCm, Price, SKU, ShippingSize, Title, "
                     "WIDTH, WeightNet",
                     "Artikel geladen: 4 (Seite 1)", "",
                     "A-1 | " + fifty.left(40) +
                         " | Depth=null Height=0 LengthCm=0 ShippingSize=12 WIDTH= WeightNet=0.5",
                     "null |  | LengthCm=2 Weight=120", "– |  | ",
                     R"(7 |  | DimensionInfo={"a":1} Weight=1)", "",
                     "Gefüllt (≠ 0/leer): DimensionInfo: 1/4, LengthCm: 1/4, ShippingSize: 1/4, "
                     "Weight: 2/4, WeightNet: 1/4"}));
}

TEST_F(ProbeDimsTest, AnAnswerWithoutArticlesCountsNone) {
    fake.answer("GET", productsPath, fake::Reply::json(R"({"Data": []})"));
    EXPECT_EQ(run(), 0);
    // Without a first article there is no line of field names, so the count comes first.
    EXPECT_EQ(lines, (QStringList{"Artikel geladen: 0 (Seite 1)", "", "", "Gefüllt (≠ 0/leer): "}));
}

// The public sample list reads through to the count line.
TEST_F(ProbeDimsTest, ReadsTheServicesSampleList) {
    fake.answer("GET", productsPath, fake::Reply::sample(QStringLiteral("products-list.json")));
    EXPECT_EQ(run(), 0);
    // Guards the access by index below.
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Felder im Artikel: ")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Artikel geladen: ")));
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Gefüllt (≠ 0/leer): ")));
    EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("Weight")));
}

TEST_F(ProbeDimsTest, FailuresEndWithOne) {
    // An empty password is treated like missing credentials and stops the probe before its first
    // request.
    credentials->password.clear();
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(lines, QStringList{"Keine Zugangsdaten im Schlüsselbund."});
    EXPECT_TRUE(fake.requests().isEmpty());

    credentials->password = QStringLiteral("pw");
    // The probe's output is appended, so the lines of the previous run must go first.
    lines.clear();
    // Status 200 does not help a body that is no JSON.
    fake.answer("GET", productsPath, fake::Reply::json("<html>", 200));
    EXPECT_EQ(run(), 1);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("FEHLER: "))) << lines[0].toStdString();

    lines.clear();
    fake.answer("GET", productsPath, fake::Reply::json(R"({"Message":"nein"})", 401));
    EXPECT_EQ(run(), 1);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("FEHLER: "))) << lines[0].toStdString();
}
