// Quitting while the disk does not answer: the window goes on, the seller is asked whether to
// wait, and a quit ends only once everything is written or the seller chose to leave it.
#include "app/QuitQuestion.h"
#include "store/StoreFixture.h"
#include "support/HeldDisk.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

using test_support::HeldDisk;
using test_support::spinUntil;

namespace {

const QString ruleKey = QStringLiteral("1xSKU-7");

struct Ends {
    int quits = 0;
    int leaves = 0;

    // `stallMs`: how long a save may take before the quit asks whether to wait.
    QuitEnds ways(int stallMs = 100) {
        QuitEnds ends;
        ends.quit = [this] { ++quits; };
        ends.leaveNow = [this] { ++leaves; };
        ends.stallMs = stallMs;
        return ends;
    }
};

QMessageBox* question(QWidget& window, const char* name) {
    return window.findChild<QMessageBox*>(QString::fromLatin1(name));
}

void click(QMessageBox* box, const char* button) {
    ASSERT_TRUE(box);
    auto* pushed = box->findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_TRUE(pushed);
    pushed->click();
}

} // namespace

// The disk held while a learned rule waits to be written: quitting says it saves, the window's
// timer goes on, the question comes; waiting ends the quit once the disk answers, with the
// rule in its file.
TEST(QuitSaving, AStalledDiskAsksAndWaitingEndsTheQuitOnceWritten) {
    TempStore t;
    Store& s = t.make();
    QWidget window;
    window.show();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(5);
    Ends ends;
    {
        HeldDisk disk(StoreTestAccess::disk(s));
        s.setRule(ruleKey, QStringLiteral("1:11"));
        quitAfterSaving(s, &window, ends.ways());
        ASSERT_TRUE(spinUntil([&] { return question(window, "quitWaiting") != nullptr; }));
        EXPECT_TRUE(spinUntil([&] { return ticks > 0; }));
        EXPECT_TRUE(s.status().startsWith(QStringLiteral("Speichere regeln.json")))
            << s.status().toStdString();
        EXPECT_TRUE(
            question(window, "quitWaiting")->text().contains(QStringLiteral("regeln.json")));
        click(question(window, "quitWaiting"), "waitForDisk");
        spinUntil([] { return false; }, 50);
        EXPECT_EQ(ends.quits, 0);
        // A second quit asks again at once.
        quitAfterSaving(s, &window, ends.ways());
        ASSERT_TRUE(spinUntil([&] { return question(window, "quitWaiting") != nullptr; }));
        disk.release();
    }
    ASSERT_TRUE(spinUntil([&] { return ends.quits == 1; }));
    EXPECT_TRUE(spinUntil([&] { return question(window, "quitWaiting") == nullptr; }));
    EXPECT_EQ(ends.leaves, 0);
    EXPECT_TRUE(t.readFile(QStringLiteral("regeln.json")).contains("1:11"));
}

// "Trotzdem beenden" while the disk is held leaves at once, without waiting for the write.
TEST(QuitSaving, QuittingAnywayLeavesWithoutWaiting) {
    TempStore t;
    Store& s = t.make();
    QWidget window;
    window.show();
    Ends ends;
    HeldDisk disk(StoreTestAccess::disk(s));
    s.setRule(ruleKey, QStringLiteral("1:11"));
    quitAfterSaving(s, &window, ends.ways());
    ASSERT_TRUE(spinUntil([&] { return question(window, "quitWaiting") != nullptr; }));
    click(question(window, "quitWaiting"), "quitAnyway");
    ASSERT_TRUE(spinUntil([&] { return ends.leaves == 1; }));
    EXPECT_EQ(ends.quits, 0);
    // (Here the process would have ended; the test lets the save finish instead.)
    disk.release();
    EXPECT_TRUE(spinUntil([&] { return ends.quits == 1; }));
}

// Nothing waiting: the quit ends at once, without a question.
TEST(QuitSaving, NothingToWriteQuitsAtOnce) {
    TempStore t;
    Store& s = t.make();
    QWidget window;
    Ends ends;
    // A busy machine may take more than a tenth of a second for the disk's turn; a stall is
    // asked about only after two minutes here.
    quitAfterSaving(s, &window, ends.ways(120000));
    ASSERT_TRUE(spinUntil([&] { return ends.quits == 1; }));
    EXPECT_EQ(question(window, "quitWaiting"), nullptr);
    EXPECT_EQ(question(window, "quitUnsaved"), nullptr);
}
