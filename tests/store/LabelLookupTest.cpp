#include "StoreFixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

Shipment entryFor(qint64 orderId, const QString& labelFile) {
    Shipment s;
    s.orderId = orderId;
    s.boughtAt = QDateTime::currentDateTimeUtc();
    s.labelFile = labelFile;
    return s;
}

} // namespace

TEST(LabelLookup, CandidatesInTheirOrder) {
    const QSet<QString> files{"1001.pdf",   "1001-0034.pdf", "1002-0034.pdf", "1002-0099.pdf",
                              "_druck.pdf", "1000-7.pdf",    "1004-A.pdf"};
    const QList<Shipment> history{entryFor(1001, "1001-0034.pdf")};
    struct Case {
        qint64 id;
        QList<Shipment> history;
        QSet<QString> files;
        std::optional<QString> expected;
    };
    QSet<QString> without0034 = files;
    without0034.remove("1001-0034.pdf");
    const QList<Case> cases{
        {1001, history, files, "1001-0034.pdf"},
        {1001, history, without0034, "1001.pdf"},
        {1002, {}, files, "1002-0099.pdf"},
        {1003, {}, files, std::nullopt},
        // "1000-7.pdf" does not begin with "100-".
        {100, {}, files, std::nullopt},
        // Only the later of two entries of an order is tried; it falls back to the folder.
        {1002,
         {entryFor(1002, "1002-0034.pdf"), entryFor(1002, "1002-gone.pdf")},
         files,
         "1002-0099.pdf"},
        {1002,
         {entryFor(1002, "1002-0099.pdf"), entryFor(1002, "1002-0034.pdf")},
         files,
         "1002-0034.pdf"},
        // An entry without a label name counts like one whose file is missing.
        {1001, {entryFor(1001, "")}, without0034, "1001.pdf"},
        // A name that is not a plain file name is never taken from the history.
        {1004,
         {entryFor(1004, "../1004-A.pdf")},
         files + QSet<QString>{"../1004-A.pdf"},
         "1004-A.pdf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Store::labelName(c.id, c.history, c.files), c.expected) << c.id;
}

// A member of a combined parcel finds the label of the parcel's owner.
TEST(LabelLookup, OwnerThroughMergedIds) {
    TempStore t;
    Store& s = t.make();
    JournalEntry parcel;
    parcel.id = 1001;
    parcel.mergedIds = QList<qint64>{1004, 1005};
    JournalEntry single;
    single.id = 1002;
    StoreTestAccess::journal(s) = {single, parcel};
    EXPECT_EQ(s.labelOwner(1004), 1001);
    EXPECT_EQ(s.labelOwner(1005), 1001);
    EXPECT_EQ(s.labelOwner(1002), 1002);
    EXPECT_EQ(s.labelOwner(1003), 1003);

    StoreTestAccess::labelNames(s) = LabelIndex(QSet<QString>{"1001-0034.pdf"});
    EXPECT_EQ(s.labelFile(s.labelOwner(1004)), s.labelsFolder() + QStringLiteral("/1001-0034.pdf"));
    EXPECT_EQ(s.labelFile(1004), std::nullopt);
}

TEST(LabelLookup, LabelUrlOnlyForExistingFilesInsideTheFolder) {
    TempStore t;
    Store& s = t.make();
    t.writeFile(QStringLiteral("labels/1001-0034.pdf"), "%PDF");
    t.writeFile(QStringLiteral("geheim.pdf"), "%PDF");
    QFile::link(t.dataFile(QStringLiteral("geheim.pdf")),
                t.dataFile(QStringLiteral("labels/link.pdf")));
    EXPECT_EQ(s.labelURL(entryFor(1001, "1001-0034.pdf")),
              t.dataFile(QStringLiteral("labels/1001-0034.pdf")));
    for (const char* name :
         {"", "1001-gone.pdf", "../geheim.pdf", "..", ".", "link.pdf", "/etc/passwd"})
        EXPECT_EQ(s.labelURL(entryFor(1001, QString::fromLatin1(name))), std::nullopt) << name;
}

// Only a name that begins with the id as the number writes it, then "-", is the order's; the
// greatest such name wins, also when a greater one is written later.
TEST(LabelLookup, TheIndexTakesOnlyTheOrdersOwnNames) {
    const struct {
        const char* name;
        std::optional<qint64> order;
    } names[] = {
        {"1001-0034.pdf", 1001},
        {"1001--x.pdf", 1001},
        {"1001.pdf", std::nullopt},
        {"10010-1.pdf", 10010},
        {"01001-1.pdf", std::nullopt},
        {"+1001-1.pdf", std::nullopt},
        {" 1001-1.pdf", std::nullopt},
        {"1001x-1.pdf", std::nullopt},
        {"-1001.pdf", std::nullopt},
        {"-5-1.pdf", -5},
        {"-x.pdf", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999-1.pdf", std::nullopt},
        {"_druck.pdf", std::nullopt},
    };
    for (const auto& n : names)
        EXPECT_EQ(LabelIndex::orderOf(QString::fromUtf8(n.name)), n.order) << n.name;

    LabelIndex index(QSet<QString>{"1001-0034.pdf", "1001-0099.pdf", "10010-1.pdf", "01001-9.pdf",
                                   "1001.pdf", "100-Z.pdf"});
    EXPECT_EQ(index.greatestOf(1001), "1001-0099.pdf");
    EXPECT_EQ(index.greatestOf(10010), "10010-1.pdf");
    EXPECT_EQ(index.greatestOf(100), "100-Z.pdf");
    EXPECT_EQ(index.greatestOf(10), std::nullopt);
    index.insert("1001-0050.pdf");
    EXPECT_EQ(index.greatestOf(1001), "1001-0099.pdf");
    index.insert("1001-A.pdf");
    EXPECT_EQ(index.greatestOf(1001), "1001-A.pdf");
    index.insert("10-1.pdf");
    EXPECT_EQ(index.greatestOf(10), "10-1.pdf");
    EXPECT_TRUE(index.contains("1001-0050.pdf"));
    EXPECT_EQ(index.names().size(), 9);
}
