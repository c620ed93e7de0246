/*
 * Checks two readings of the same kind of arguments against tables. parse() turns them into a Plan
 * and is lenient: an incomplete or unknown switch adds nothing to the plan. answerBeforeStart() is
 * strict, so --packlist without an output is Plan{} in the first table and a refusal with status 2
 * in the second. Each row carries a description that SCOPED_TRACE adds to a failure, and a new
 * switch needs rows in both tables.
 */
#include "app/CommandLine.h"

#include "app/Usage.h"

#include <gtest/gtest.h>

using namespace CommandLine;

namespace {

// The program path comes first, as in argv; args({}) therefore still has one element, unlike the
// empty vector row below.
QStringList args(std::initializer_list<const char*> words) {
    QStringList list{QStringLiteral("/usr/bin/stapelmaus")};
    for (const char* word : words) {
        list << QString::fromUtf8(word);
    }
    return list;
}

// Starts from a default Plan, so a row names only the fields that differ. The lambda has to take
// its parameter by reference, or its change would be lost.
Plan with(auto change) {
    Plan plan;
    change(plan);
    return plan;
}

// Together the rows fix a precedence that does not depend on position: self test, history probe,
// dims probe, crash test, then the stamp, then the pack list outputs. The losing switches leave no
// trace in the expected plan, which stays default apart from the winner.
TEST(CommandLine, SwitchTable) {
    const struct {
        const char* what;
        QStringList arguments;
        Plan expected;
    } table[] = {
        {"nothing", args({}), Plan{}},
        {"empty vector", QStringList{}, Plan{}},
        {"demo is read by the store", args({"--demo"}), Plan{}},
        {"self test", args({"--demo", "--selftest"}),
         with([](Plan& p) { p.exclusive = Exclusive::selfTest; })},
        {"self test wins over everything",
         args({"--crash-test", "--stamp", "a.pdf", "b.pdf", "SO-1", "--probe-history",
               "--selftest"}),
         with([](Plan& p) { p.exclusive = Exclusive::selfTest; })},
        {"history probe before the others",
         args({"--probe-dims", "--probe-history", "5", "--write"}),
         with([](Plan& p) { p.exclusive = Exclusive::probeHistory; })},
        {"dims probe before the crash", args({"--crash-test", "--probe-dims"}),
         with([](Plan& p) { p.exclusive = Exclusive::probeDims; })},
        {"crash before the stamp", args({"--stamp", "a", "b", "c", "--crash-test"}),
         with([](Plan& p) { p.exclusive = Exclusive::crashTest; })},
        {"switches are case-sensitive whole words",
         args({"--SELFTEST", "--selftest=1", "-selftest"}), Plan{}},
        {"stamp", args({"--stamp", "in.pdf", "out.pdf", "MO-7"}), with([](Plan& p) {
             // The three words after the switch fill input, output and code in that order.
             p.stamp = Stamp{"in.pdf", "out.pdf", "MO-7"};
         })},
        {"stamp ends the examination",
         args({"--packlist", "x.pdf", "--stamp", "in.pdf", "out.pdf", "MO-7"}), with([](Plan& p) {
             // packList stays unset although --packlist comes first and is complete.
             p.stamp = Stamp{"in.pdf", "out.pdf", "MO-7"};
         })},
        {"stamp with two arguments is ignored", args({"--stamp", "in.pdf", "out.pdf"}), Plan{}},
        {"a stamp switch as the code", args({"--stamp", "in.pdf", "out.pdf", "--stamp"}),
         with([](Plan& p) {
             // Only the third word may look like a switch; the --demo rows below show the first
             // two refusing one.
             p.stamp = Stamp{"in.pdf", "out.pdf", "--stamp"};
         })},
        {"only the first stress switch counts",
         args({"--packlist-http-stress", "", "a.pdf", "--packlist-http-stress", "http://x.test",
               "b.pdf"}),
         Plan{}},
        {"a switch is never taken as a file name", args({"--stamp", "--demo", "out.pdf", "SO-1"}),
         Plan{}},
        {"nor as the output", args({"--stamp", "in.pdf", "--demo", "SO-1"}), Plan{}},
        {"pack list before another switch", args({"--packlist", "--demo"}), Plan{}},
        {"fixture before another switch", args({"--packlist-fixture", "e.json", "--demo"}), Plan{}},
        {"stress before another switch",
         args({"--packlist-http-stress", "http://x.test", "--packlist-many"}), Plan{}},
        {"fixture", args({"--packlist-fixture", "e.json", "out.pdf"}), with([](Plan& p) {
             p.fixture = PackListFixture{"e.json", "out.pdf"};
         })},
        {"fixture lacking its output", args({"--packlist-fixture", "e.json"}), Plan{}},
        {"stress", args({"--packlist-http-stress", "http://127.0.0.1:8080", "out.pdf"}),
         with([](Plan& p) {
             // The address has to be non-empty and parse as a URL: the next two rows leave stress
             // unset for an empty one and for one whose IPv6 bracket is never closed.
             p.stress =
                 PackListHttpStress{QUrl(QStringLiteral("http://127.0.0.1:8080")), "out.pdf"};
         })},
        {"stress with an empty address", args({"--packlist-http-stress", "", "out.pdf"}), Plan{}},
        {"stress with an address that does not parse",
         args({"--packlist-http-stress", "http://[::1", "out.pdf"}), Plan{}},
        {"demo pack list", args({"--packlist", "out.pdf"}), with([](Plan& p) {
             // Without further switches the values are 1 and false; the next two rows show
             // --packlist-many turning 1 into 4 and --packlist-monochrome turning false into true.
             p.packList = DemoPackList{"out.pdf", 1, false};
         })},
        {"many anywhere", args({"--packlist-many", "--packlist", "out.pdf"}), with([](Plan& p) {
             p.packList = DemoPackList{"out.pdf", 4, false};
         })},
        {"monochrome anywhere", args({"--packlist", "out.pdf", "--packlist-monochrome"}),
         with([](Plan& p) {
             p.packList = DemoPackList{"out.pdf", 1, true};
         })},
        {"many right after the switch is not the output path",
         args({"--packlist", "--packlist-many"}), Plan{}},
        {"pack list as the last argument", args({"--packlist"}), Plan{}},
        {"many and monochrome alone do nothing",
         args({"--packlist-many", "--packlist-monochrome", "x"}), Plan{}},
        {"longer switches are not the pack list", args({"--packlist-fixture", "only-one"}), Plan{}},
        {"background renders and the demo list together",
         args({"--packlist-fixture", "e.json", "a.pdf", "--packlist-http-stress",
               "https://x.test/p", "b.pdf", "--packlist", "c.pdf"}),
         with([](Plan& p) {
             // Fixture, stress and demo list do not exclude one another, so one plan carries all
             // three, each with its own output.
             p.fixture = PackListFixture{"e.json", "a.pdf"};
             p.stress = PackListHttpStress{QUrl(QStringLiteral("https://x.test/p")), "b.pdf"};
             p.packList = DemoPackList{"c.pdf", 1, false};
         })},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        const Plan plan = parse(row.arguments);
        // Comparing whole plans also catches a field that was filled without being expected.
        EXPECT_EQ(plan, row.expected);
        // Incomplete switches count as a normal start here, since parse() only dropped them.
        EXPECT_EQ(plan.isNormalStart(), row.expected == Plan{});
    }
}

// Which starts are answered before the application exists. Nothing: the start goes on;
// 0: help or version on standard output; 2: refused on standard error with the usage text.
TEST(CommandLine, AnswersBeforeTheStart) {
    // An empty status means no answer is expected. Words are judged by the switch before them: -7
    // passes as the stamp's code, while b.pdf after a complete --packlist is a stray word and
    // gives 2.
    const struct {
        const char* what;
        QStringList arguments;
        std::optional<int> status;
    } table[] = {
        {"nothing", args({}), std::nullopt},
        {"demo and its wizard", args({"--onboarding", "--demo"}), std::nullopt},
        {"arguments that look like switches are the switch's",
         args({"--stamp", "in.pdf", "out.pdf", "-7", "--packlist", "x.pdf", "--packlist-many"}),
         std::nullopt},
        {"the history probe's count and write", args({"--probe-history", "5", "--write"}),
         std::nullopt},
        {"Qt's own options with their values",
         args({"-platform", "offscreen", "--style", "Fusion", "-reverse", "-session", "x1"}),
         std::nullopt},
        {"help", args({"--demo", "--help"}), 0},
        {"short help", args({"-h"}), 0},
        {"version", args({"--version"}), 0},
        {"an unknown switch", args({"--demo", "--dmeo"}), 2},
        {"a switch is whole and case-sensitive", args({"--selftest=1"}), 2},
        {"a stray word", args({"bestellungen.pdf"}), 2},
        {"a word after a complete switch", args({"--packlist", "a.pdf", "b.pdf"}), 2},
        {"an unknown switch wins over help", args({"--help", "--bunt"}), 2},
        {"stamp lacking its code", args({"--stamp", "in.pdf", "out.pdf"}), 2},
        {"a switch as the stamp's output", args({"--stamp", "in.pdf", "--demo", "SO-1"}), 2},
        {"pack list lacking its output", args({"--packlist"}), 2},
        {"pack list before another switch", args({"--packlist", "--demo"}), 2},
        {"fixture lacking its output", args({"--packlist-fixture", "e.json"}), 2},
        {"stress with an empty address", args({"--packlist-http-stress", "", "out.pdf"}), 2},
        {"stress with an address that does not parse",
         args({"--packlist-http-stress", "http://[::1", "out.pdf"}), 2},
        {"the wizard without demo", args({"--onboarding"}), 2},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        const auto answer = answerBeforeStart(row.arguments, QStringLiteral("1.2.3"));
        // An assertion, because the lines below dereference both optionals; a mismatch ends the
        // whole test, not just this row.
        ASSERT_EQ(answer.has_value(), row.status.has_value());
        if (!answer) continue;
        EXPECT_EQ(answer->status, *row.status);
        EXPECT_EQ(answer->toErrors, *row.status != 0);
        EXPECT_TRUE(answer->text.endsWith(QLatin1Char('\n')));
        // A refusal only has to contain the usage text, which leaves room for other words around
        // it; the help text further down must equal it.
        if (*row.status == 2) {
            EXPECT_TRUE(answer->text.contains(usage()));
        }
    }
    // Dereferenced unchecked, since the version row above already asserted that this call answers.
    EXPECT_EQ(answerBeforeStart(args({"--version"}), QStringLiteral("1.2.3"))->text,
              QStringLiteral("Stapelmaus 1.2.3\n"));
    EXPECT_EQ(answerBeforeStart(args({"--help"}), QStringLiteral("1.2.3"))->text, usage());
}

} // namespace
