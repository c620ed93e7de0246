#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// What the command line asks of a start, decided without doing any of it. The switches are
// examined in a fixed order; only the first occurrence of a switch counts, the arguments
// right after a switch are taken whatever they are, except that a file name is never a switch
// ("--…"), and a switch that lacks its arguments is ignored.
namespace CommandLine {

// Modes that end the process and leave no room for any other switch.
enum class Exclusive { none, selfTest, probeHistory, probeDims, crashTest };

struct Stamp {
    QString input;
    QString output;
    QString code;
    bool operator==(const Stamp&) const = default;
};

// A pack list of the journal entries in a JSON file, rendered in the background.
struct PackListFixture {
    QString json;
    QString output;
    bool operator==(const PackListFixture&) const = default;
};

// The pack list of the long stress entry whose pictures come from a web server.
struct PackListHttpStress {
    QUrl baseUrl;
    QString output;
    bool operator==(const PackListHttpStress&) const = default;
};

// The pack list of the demo orders.
struct DemoPackList {
    QString output;
    int copies = 1;
    bool monochrome = false;
    bool operator==(const DemoPackList&) const = default;
};

struct Plan {
    Exclusive exclusive = Exclusive::none;
    // Ends the process; when set, nothing after it is examined.
    std::optional<Stamp> stamp;
    // Started in the background while the start goes on.
    std::optional<PackListFixture> fixture;
    std::optional<PackListHttpStress> stress;
    // Ends the process unless its entries carry web pictures.
    std::optional<DemoPackList> packList;

    // True when nothing but the normal start with windows was asked for.
    bool isNormalStart() const;
    bool operator==(const Plan&) const = default;
};

// `arguments` is the whole argument vector; position 0 is the program.
Plan parse(const QStringList& arguments);

// The base address of the stress render, or nothing when the text does not parse (an empty
// text does not).
std::optional<QUrl> baseUrl(const QString& text);

} // namespace CommandLine
