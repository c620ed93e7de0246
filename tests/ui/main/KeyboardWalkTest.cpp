// The packing table from the keyboard alone, against the fake service and a print queue of its
// own: every Tab stop keeps Return and Space to itself and shows a ring that is plainly seen;
// only the window and the main button buy a label; the focus lands where the seller can use
// it after a purchase and after a reload from the failed screen.
#include "MainWindowTesting.h"
#include "TableParts.h"
#include "store/LabelRoadFixture.h"
#include "ui/main/ActionBar.h"
#include "ui/main/ContentView.h"
#include "ui/main/EditingFocus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace wf;

namespace {

// Anna Berger twice (the combine banner shows), Dora Ebert once; no article has a weight, so
// the missing-data entries are stops too.
QList<WireOrder> orders() {
    WireOrder first = wireOrder(1, QStringLiteral("2026-03-01T10:00:00"));
    first.productIds = {101};
    WireOrder second = wireOrder(2, QStringLiteral("2026-03-01T11:00:00"));
    second.productIds = {102};
    WireOrder third = wireOrder(3, QStringLiteral("2026-03-01T12:00:00"));
    third.productIds = {103};
    third.firstName = QStringLiteral("Dora");
    third.lastName = QStringLiteral("Ebert");
    third.street = QStringLiteral("Ahornallee");
    third.addressId = 503;
    return {first, second, third};
}

QList<Packaging> twelvePackagings() {
    QList<Packaging> list;
    for (int p = 0; p < 12; ++p) {
        Packaging packaging;
        packaging.id = QStringLiteral("pack-%1").arg(p);
        packaging.name = QStringLiteral("Karton %1").arg(p + 1);
        packaging.grams = 10 + p;
        list.append(packaging);
    }
    return list;
}

QWidget* focused() {
    return QApplication::focusWidget();
}

// How many pixels differ plainly (by more than a faint shade) between two pictures.
int plainlyDiffering(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            const int distance =
                std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                          std::abs(p.blue() - q.blue())});
            if (distance >= 60) ++differing;
        }
    }
    return differing;
}

} // namespace

class KeyboardWalk : public LabelRoadTest {
protected:
    Store& open() {
        serve(orders(), 12);
        for (const char* product : {"/products/101", "/products/102", "/products/103"})
            fake.answer("GET", product, fake::Reply::json(productAnswer({})));
        Store& s = makeSignedIn();
        reloadAndWait();
        settings->setText(QStringLiteral("printer"), queueName);
        s.setPackagings(twelvePackagings());
        return s;
    }

    // The parcel of the walk as it started: selected, on the orders page, apart from its
    // sibling, its product chosen, an error shown (so the banner's close button is a stop),
    // nothing open and the focus on the window.
    void restore(Store& s, ContentView& view) {
        if (QWidget* menu = mw::openMenu(named(&view, "actionBar"))) menu->close();
        if (auto* field = qobject_cast<QLineEdit*>(focused()))
            QTest::keyClick(field, Qt::Key_Escape);
        ASSERT_TRUE(
            spinUntil([&] { return !s.isPrinting() && s.phase().kind == Store::Phase::ready; }));
        s.setPage(Store::Page::orders);
        s.setSelection(1);
        if (!s.combined().isEmpty()) s.split(*s.current());
        s.setSeparated({});
        s.setChosen({{1, QStringLiteral("1:10")}});
        s.setStatus(QStringLiteral("Etwas ging schief"), true);
        mw::settle();
        EditingFocus::toNeutral(&view);
        mw::settle();
    }

    // The stops Tab reaches from the window, in order, each once.
    static QList<QWidget*> walk(ContentView& view) {
        EditingFocus::toNeutral(&view);
        QList<QWidget*> stops;
        for (int step = 0; step < 200; ++step) {
            QTest::keyClick(focused() ? focused() : &view, Qt::Key_Tab);
            if (!focused() || stops.contains(focused())) break;
            stops << focused();
        }
        EditingFocus::toNeutral(&view);
        return stops;
    }

    // A stop's name that survives the widgets being made anew: its object name and how many
    // stops of that name come before it.
    static QString keyOf(const QList<QWidget*>& stops, qsizetype at) {
        int before = 0;
        for (qsizetype i = 0; i < at; ++i)
            before += stops[i]->objectName() == stops[at]->objectName() ? 1 : 0;
        return stops[at]->objectName() + u'#' + QString::number(before);
    }
};

TEST_F(KeyboardWalk, OnlyTheWindowAndTheMainButtonBuyAndEveryStopShowsItsRing) {
    Store& s = open();
    ContentView view(s);
    mw::showAt(&view, QSize(1080, 700));
    restore(s, view);
    ASSERT_TRUE(named(&view, "mainButton")->isEnabled());

    const QList<QWidget*> first = walk(view);
    QStringList keys;
    for (qsizetype i = 0; i < first.size(); ++i)
        keys << keyOf(first, i);
    for (const char* wanted :
         {"ordersTab#0", "reload#0", "queueCard#0", "combine#0", "articles#0", "entry#0",
          "editAddress#0", "packaging#11", "portoRow#0", "moreProducts#0", "closeBanner#0",
          "moreActions#0", "later#0", "mainButton#0"}) {
        EXPECT_TRUE(keys.contains(QString::fromLatin1(wanted))) << wanted;
    }
    // The action bar reads from left to right, "Label drucken" last.
    EXPECT_LT(keys.indexOf(QStringLiteral("moreActions#0")),
              keys.indexOf(QStringLiteral("later#0")));
    EXPECT_EQ(keys.last(), QStringLiteral("mainButton#0"));

    for (const QString& key : std::as_const(keys)) {
        const bool buys = key == QStringLiteral("mainButton#0");
        for (const Qt::Key press : {Qt::Key_Return, Qt::Key_Space}) {
            restore(s, view);
            const QList<QWidget*> stops = walk(view);
            QWidget* stop = nullptr;
            for (qsizetype i = 0; i < stops.size(); ++i)
                if (keyOf(stops, i) == key) stop = stops[i];
            ASSERT_NE(stop, nullptr) << key.toStdString();

            // The ring: the stop focused and not focused differ plainly, along its edge.
            const QImage plain = stop->grab().toImage();
            stop->setFocus(Qt::TabFocusReason);
            mw::settle();
            ASSERT_EQ(focused(), stop) << key.toStdString();
            const QImage ringed = stop->grab().toImage();
            if (press == Qt::Key_Return) {
                EXPECT_GE(plainlyDiffering(plain, ringed), stop->width() + stop->height())
                    << key.toStdString() << " shows no plain ring";
            }

            if (buys) break; // pressed below, where its purchase is answered
            const int before = purchases();
            QTest::keyClick(stop, press);
            EXPECT_FALSE(s.isPrinting()) << key.toStdString() << " " << press;
            ASSERT_TRUE(spinUntil([&] { return !s.isPrinting(); }));
            mw::settle();
            EXPECT_EQ(purchases(), before) << key.toStdString() << " " << press;
        }
    }
    EXPECT_EQ(purchases(), 0);

    // Return on the focused main button buys; the focus comes back to it when the label is
    // done, and the next Return there prints the next parcel.
    restore(s, view);
    s.setChosen(
        {{1, QStringLiteral("1:10")}, {2, QStringLiteral("1:10")}, {3, QStringLiteral("1:10")}});
    s.setStatus(QString(), false);
    mw::settle();
    buy(QStringLiteral("DE1"));
    fake.answer("PUT", "/orders/1/orderstate", fake::Reply::json(R"({"ErrorCode":0})"));
    QWidget* main = named(&view, "mainButton");
    main->setFocus(Qt::TabFocusReason);
    QTest::keyClick(main, Qt::Key_Return);
    EXPECT_TRUE(s.isPrinting());
    ASSERT_TRUE(spinUntil([&] { return !s.isPrinting(); }));
    mw::settle();
    EXPECT_EQ(purchases(), 1);
    ASSERT_NE(s.selection(), std::optional<qint64>(1));
    EXPECT_EQ(focused(), main);
    // A Return just after the store moved on by itself was meant for the parcel before.
    ASSERT_TRUE(spinUntil([&] { return !s.selectionJustMoved(); }));
    fake.answer("PUT", "/orders/2/orderstate", fake::Reply::json(R"({"ErrorCode":0})"));
    fake.answer("PUT", "/orders/3/orderstate", fake::Reply::json(R"({"ErrorCode":0})"));
    QTest::keyClick(main, Qt::Key_Return);
    EXPECT_TRUE(s.isPrinting());
    ASSERT_TRUE(spinUntil([&] { return !s.isPrinting(); }));
    EXPECT_EQ(purchases(), 2);
}

// From the failed screen by keyboard: Tab to "Erneut versuchen", Space. The table opens with
// the focus on the window, not in an entry: the arrows step and Return buys.
TEST_F(KeyboardWalk, AReloadFromTheFailedScreenLeavesTheTableKeysLive) {
    fake.answer("GET", "/shipment/shippingproviders", fake::Reply::json(wf::providers(2)));
    fake.answer("GET", "/orders", fake::Reply::json(R"({"Message":"kaputt"})", 500));
    Store& s = makeSignedIn();
    settings->setText(QStringLiteral("printer"), queueName);
    ContentView view(s);
    mw::showAt(&view, QSize(1080, 700));
    s.reload();
    ASSERT_TRUE(spinUntil([&] { return s.phase().kind == Store::Phase::failed; }));
    mw::settle();
    ASSERT_EQ(view.screen(), QStringLiteral("failed"));

    QWidget* retry = nullptr;
    for (int step = 0; step < 20 && !retry; ++step) {
        QTest::keyClick(focused() ? focused() : &view, Qt::Key_Tab);
        auto* button = qobject_cast<QAbstractButton*>(focused());
        if (button && button->text() == QStringLiteral("Erneut versuchen")) retry = button;
    }
    ASSERT_NE(retry, nullptr);
    serve(orders());
    const int ended = WorkflowTestAccess::loadsEnded(s);
    QTest::keyClick(retry, Qt::Key_Space);
    ASSERT_TRUE(waitForLoads(ended + 1));
    mw::settle();
    ASSERT_EQ(view.screen(), QStringLiteral("orders"));
    // The focus waits on the window, in no control that would take the keys for itself.
    EXPECT_TRUE(focused() == nullptr || focused() == view.window())
        << focused()->metaObject()->className() << " " << focused()->objectName().toStdString();
    EXPECT_FALSE(s.isEditing());
    EXPECT_TRUE(view.keysEnabled());

    const std::optional<qint64> start = s.selection();
    QTest::keyClick(focused() ? focused() : &view, Qt::Key_Right);
    mw::settle();
    EXPECT_NE(s.selection(), start);
    s.setSelection(1);
    s.setChosen({{1, QStringLiteral("1:10")}});
    mw::settle();
    ASSERT_TRUE(named(&view, "mainButton")->isEnabled());
    buy(QStringLiteral("DE2"));
    fake.answer("PUT", "/orders/1/orderstate", fake::Reply::json(R"({"ErrorCode":0})"));
    QTest::keyClick(focused() ? focused() : &view, Qt::Key_Return);
    EXPECT_TRUE(s.isPrinting());
    ASSERT_TRUE(spinUntil([&] { return !s.isPrinting(); }));
    EXPECT_EQ(purchases(), 1);
}
