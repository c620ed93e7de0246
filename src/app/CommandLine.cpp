/*
 * Turns the argument list into a Plan without acting on it. The exclusive switches are looked for
 * first and end the parse, as a complete --stamp does after them; the fixture, stress and pack
 * list switches can fill one plan together. A switch whose arguments are missing or unusable
 * leaves its field unset, without an error.
 */
#include "app/CommandLine.h"

namespace CommandLine {
namespace {

// The arguments after the first occurrence of `name`, when at least `needed` of them exist
// and none at a position in `paths` (a file name) is itself a switch: "--packlist --demo"
// must not write a file named "--demo".
std::optional<QStringList> argumentsOf(const QStringList& arguments, const QString& name,
                                       int needed, std::initializer_list<int> paths) {
    const qsizetype at = arguments.indexOf(name);
    // With the switch at index 1 and three arguments needed, the last one sits at index 4, so a
    // list of four is too short.
    if (at < 0 || at + needed >= arguments.size()) {
        return std::nullopt;
    }
    const QStringList taken = arguments.mid(at + 1, needed);
    for (const int path : paths) {
        if (taken[path].startsWith(QStringLiteral("--"))) {
            return std::nullopt;
        }
    }
    return taken;
}

} // namespace

std::optional<QUrl> baseUrl(const QString& text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

bool Plan::isNormalStart() const {
    return *this == Plan{};
}

Plan parse(const QStringList& arguments) {
    Plan plan;
    const std::pair<const char*, Exclusive> exclusives[] = {
        {"--selftest", Exclusive::selfTest},
        {"--probe-history", Exclusive::probeHistory},
        {"--probe-dims", Exclusive::probeDims},
        {"--crash-test", Exclusive::crashTest},
    };
    // The order of this table decides, not that of the command line: "--crash-test --selftest"
    // gives selfTest.
    for (const auto& [name, mode] : exclusives) {
        if (arguments.contains(QLatin1String(name))) {
            plan.exclusive = mode;
            return plan;
        }
    }
    if (arguments.isEmpty()) {
        return plan;
    }

    if (const auto args = argumentsOf(arguments, QStringLiteral("--stamp"), 3, {0, 1})) {
        plan.stamp = Stamp{args->at(0), args->at(1), args->at(2)};
        return plan;
    }
    if (const auto args = argumentsOf(arguments, QStringLiteral("--packlist-fixture"), 2, {0, 1})) {
        plan.fixture = PackListFixture{args->at(0), args->at(1)};
    }
    // Only the second argument is checked as a path; the first must pass baseUrl, or stress stays
    // unset and the parse goes on.
    if (const auto args =
            argumentsOf(arguments, QStringLiteral("--packlist-http-stress"), 2, {1})) {
        if (const auto url = baseUrl(args->at(0))) {
            plan.stress = PackListHttpStress{*url, args->at(1)};
        }
    }
    // Whole arguments are compared, so "--packlist-many" alone asks for no pack list.
    if (const auto args = argumentsOf(arguments, QStringLiteral("--packlist"), 1, {0})) {
        plan.packList =
            DemoPackList{args->at(0), arguments.contains(QStringLiteral("--packlist-many")) ? 4 : 1,
                         arguments.contains(QStringLiteral("--packlist-monochrome"))};
    }
    return plan;
}

} // namespace CommandLine
