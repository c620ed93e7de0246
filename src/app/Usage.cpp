/*
 * Checks the start arguments word by word and works out from arguments and environment whether
 * windows could be shown. The walk in answerBeforeStart() tries each word against the switches
 * with arguments, then the plain flags, then Qt's own options; the first word that fits nowhere,
 * or lacks what it needs, ends it with a refusal. In main() this comes first, and
 * displayAvailable() is asked later, once the arguments have passed. The results are texts with a
 * status, which the caller prints; the tables here are constant, so no state passes between calls.
 */
#include "app/Usage.h"

#include "app/CommandLine.h"

#include <QSet>

namespace CommandLine {
namespace {

// A switch with arguments: how many, which of them are file names (never a switch, as in
// the plan) and what to say when they are missing.
struct WithArguments {
    const char* name;
    int count;
    // Positions counted from 0 at the first word after the switch. Each must stay below `count`,
    // because it indexes the list of words taken.
    std::initializer_list<int> paths;
    const char* needs;
};

// Names are matched whole, so "--packlist" does not catch "--packlist-many". The code of "--stamp"
// (position 2) is not listed as a path and may therefore begin with "--"; the address of the
// stress run is left out too, as it has a check of its own.
const WithArguments withArguments[] = {
    {"--stamp", 3, {0, 1}, "Eingabe-PDF, Ausgabe-PDF und Code"},
    {"--packlist-fixture", 2, {0, 1}, "eine JSON-Datei und ein Ausgabe-PDF"},
    {"--packlist-http-stress", 2, {1}, "eine gültige Basisadresse und ein Ausgabe-PDF"},
    {"--packlist", 1, {0}, "ein Ausgabe-PDF"},
};

const QSet<QString>& flags() {
    static const QSet<QString> names{
        QStringLiteral("--selftest"),
        QStringLiteral("--probe-history"),
        QStringLiteral("--write"),
        QStringLiteral("--probe-dims"),
        QStringLiteral("--crash-test"),
        QStringLiteral("--packlist-many"),
        QStringLiteral("--packlist-monochrome"),
        QStringLiteral("--demo"),
        QStringLiteral("--onboarding"),
        QStringLiteral("--help"),
        QStringLiteral("-h"),
        QStringLiteral("--version"),
    };
    return names;
}

// Qt's own options, which QApplication reads (a session manager restarts the program with
// "-session"), with one or two dashes; the first group takes a value.
bool isQtOption(const QString& word, bool* takesValue) {
    static const QSet<QString> valued{
        QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
        QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"),    QStringLiteral("session"),
        QStringLiteral("display"),         QStringLiteral("geometry"),
        QStringLiteral("style"),           QStringLiteral("stylesheet"),
    };
    static const QSet<QString> plain{QStringLiteral("reverse"), QStringLiteral("nograb"),
                                     QStringLiteral("dograb"), QStringLiteral("sync"),
                                     QStringLiteral("widgetcount")};
    // Cuts the first character whatever it is, and then a second dash: "--style" and "-style" both
    // become "style".
    QString name = word.mid(1);
    if (name.startsWith(QLatin1Char('-'))) name = name.mid(1);
    *takesValue = valued.contains(name);
    // The dash is tested here because the cut above did not look: "xsync" also becomes "sync" and
    // would otherwise pass. `takesValue` means something only when the result is true.
    return word.startsWith(QLatin1Char('-')) && (*takesValue || plain.contains(name));
}

Answer refusal(const QString& why) {
    // Both texts go in with one arg() call, so a "%2" the user typed, quoted in `why`, is not
    // taken for a place to fill. The usage text supplies the closing line break.
    return {2, QStringLiteral("stapelmaus: %1\n\n%2").arg(why, usage()), true};
}

QString quoted(const QString& word) {
    return QStringLiteral("„%1“").arg(word);
}

} // namespace

QString usage() {
    return QStringLiteral(
        "Aufruf: stapelmaus [Schalter]\n"
        "  (ohne Schalter)                  den Packtisch öffnen\n"
        "  --demo                           mit Demo-Bestellungen; nichts geht an Billbee\n"
        "  --demo --onboarding              den Einrichtungsassistenten mit Demo-Daten zeigen\n"
        "  --selftest                       Selbsttest\n"
        "  --probe-history [n] [--write]    Versandhistorie mit Billbee abgleichen\n"
        "  --probe-dims                     Maß- und Gewichtsfelder der Artikel prüfen\n"
        "  --crash-test                     absichtlich abstürzen (Absturzbericht prüfen)\n"
        "  --stamp <ein.pdf> <aus.pdf> <Code>\n"
        "                                   Etikett mit Packcode stempeln\n"
        "  --packlist-fixture <ein.json> <aus.pdf>\n"
        "                                   Packliste aus einer JSON-Datei\n"
        "  --packlist-http-stress <Adresse> <aus.pdf>\n"
        "                                   Packliste mit Bildern von einem Webserver\n"
        "  --packlist <aus.pdf> [--packlist-many] [--packlist-monochrome]\n"
        "                                   Packliste der Demo-Bestellungen\n"
        "  --help                           diese Hilfe\n"
        "  --version                        die Version\n");
}

std::optional<Answer> answerBeforeStart(const QStringList& arguments, const QString& version) {
    bool help = false;
    bool versionAsked = false;
    // Each branch leaves `at` on the last word it used up, and the loop steps past it. With
    // "--stamp a.pdf b.pdf X1 --demo", `at` goes from 1 to 4 and the next word read is "--demo" at
    // 5.
    for (qsizetype at = 1; at < arguments.size(); ++at) {
        const QString& word = arguments[at];
        const auto known =
            std::find_if(std::begin(withArguments), std::end(withArguments),
                         [&word](const WithArguments& s) { return word == QLatin1String(s.name); });
        if (known != std::end(withArguments)) {
            const QStringList taken = arguments.mid(at + 1, known->count);
            // mid() returns fewer words when the list ends early, so the size has to be tested
            // first: the later conditions index `taken`.
            const bool complete =
                taken.size() == known->count &&
                std::none_of(
                    known->paths.begin(), known->paths.end(),
                    [&taken](int path) { return taken[path].startsWith(QStringLiteral("--")); }) &&
                (word != QStringLiteral("--packlist-http-stress") || baseUrl(taken[0]));
            if (!complete) {
                return refusal(QStringLiteral("%1 braucht %2.")
                                   .arg(quoted(word), QString::fromUtf8(known->needs)));
            }
            // A label without its code cannot be told from the others on the packing table.
            if (word == QStringLiteral("--stamp") && taken[2].trimmed().isEmpty()) {
                return refusal(
                    QStringLiteral("%1 braucht einen Code, der nicht leer ist.").arg(quoted(word)));
            }
            at += known->count;
            continue;
        }
        if (flags().contains(word)) {
            // Help is just noted here and the walk goes on, so "--help" beside an unknown switch
            // still ends in the refusal.
            help = help || word == QStringLiteral("--help") || word == QStringLiteral("-h");
            versionAsked = versionAsked || word == QStringLiteral("--version");
            // The count after the history probe is the probe's to check.
            if (word == QStringLiteral("--probe-history") && at + 1 < arguments.size() &&
                !arguments[at + 1].startsWith(QStringLiteral("--"))) {
                // Steps over the count in "--probe-history 50 --write"; otherwise "50" would be
                // refused as a stray word. A single dash does not stop this, so "-5" is left to
                // the probe as well.
                ++at;
            }
            continue;
        }
        bool takesValue = false;
        if (isQtOption(word, &takesValue)) {
            // Qt skips a value that is not there, and would go on without the platform asked for.
            if (takesValue && at + 1 >= arguments.size()) {
                return refusal(QStringLiteral("%1 braucht einen Wert.").arg(quoted(word)));
            }
            at += takesValue ? 1 : 0;
            continue;
        }
        return refusal(word.startsWith(QLatin1Char('-'))
                           ? QStringLiteral("unbekannter Schalter %1.").arg(quoted(word))
                           : QStringLiteral("unerwartete Angabe %1.").arg(quoted(word)));
    }
    // Help wins when the version is asked for too, and both come before the "--onboarding" rule:
    // "--help --onboarding" prints the help.
    if (help) return Answer{0, usage(), false};
    if (versionAsked) return Answer{0, QStringLiteral("Stapelmaus %1\n").arg(version), false};
    // Looks through the whole list, so the order of the two switches does not matter.
    if (arguments.contains(QStringLiteral("--onboarding")) &&
        !arguments.contains(QStringLiteral("--demo"))) {
        return refusal(QStringLiteral("„--onboarding“ zeigt den Assistenten nur zusammen mit "
                                      "„--demo“."));
    }
    return std::nullopt;
}

bool displayAvailable(const QStringList& arguments) {
    QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // Stops one short of the end because an option in last place has no value to read. A platform
    // given here replaces the one from the environment, and the last of several wins.
    for (qsizetype at = 1; at + 1 < arguments.size(); ++at) {
        const QString& word = arguments[at];
        if (word == QStringLiteral("-platform") || word == QStringLiteral("--platform")) {
            platform = arguments[at + 1];
        } else if (word == QStringLiteral("-display") || word == QStringLiteral("--display")) {
            // A display named here can add X11 but not take it away: an empty value leaves what
            // DISPLAY gave.
            x11 = x11 || !arguments[at + 1].isEmpty();
        }
    }
    // With no platform named, either kind of display is enough.
    if (platform.isEmpty()) return x11 || wayland;
    // A list ("wayland;xcb") is tried in order; each name may carry options ("xcb:…").
    for (const QString& entry : platform.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0);
        if (name == QStringLiteral("xcb")) {
            // An entry without its display does not end the search: for "wayland;xcb" with only
            // DISPLAY set, the first entry is passed over and the second gives true.
            if (x11) return true;
        } else if (name.startsWith(QStringLiteral("wayland"))) {
            if (wayland) return true;
        } else {
            // Any other name, such as "offscreen", is taken to need neither display. Whether the
            // platform really opens shows when Qt starts.
            return true;
        }
    }
    // Also reached when the list holds nothing but semicolons.
    return false;
}

namespace {

// Closes both answers below and brings the line break that an Answer must end in.
const QString needsASession =
    QStringLiteral("Der Packtisch braucht eine grafische Sitzung; ohne sie laufen nur die Befehle "
                   "ohne Fenster (siehe „stapelmaus --help“).\n");

} // namespace

Answer noDisplay() {
    // Built without refusal(), which would add the whole usage text although the arguments were
    // understood.
    return {2,
            QStringLiteral("stapelmaus: Keine Anzeige gefunden (weder DISPLAY noch WAYLAND_DISPLAY "
                           "ist gesetzt). ") +
                needsASession,
            true};
}

// Turns Qt's list into readable text: "wayland;xcb" is shown as "wayland, xcb". main() prepares
// this answer before it creates the application object, since a platform that fails there ends the
// start inside Qt's constructor.
Answer displayUnreachable(const QString& asked) {
    return {2,
            QStringLiteral("stapelmaus: Keine Anzeige erreichbar (versucht: %1). ")
                    .arg(asked.split(u';', Qt::SkipEmptyParts).join(QStringLiteral(", "))) +
                needsASession,
            true};
}

} // namespace CommandLine
