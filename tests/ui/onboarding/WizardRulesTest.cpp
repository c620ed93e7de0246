// The wizard's rules as plain values: the rail, the step views, the test button, the summary,
// the request mail and the reminder's moment.
#include "model/TimeZoneGuard.h"
#include "ui/onboarding/KeyMail.h"
#include "ui/onboarding/KeyReminder.h"
#include "ui/onboarding/WizardPieces.h"
#include "ui/onboarding/WizardState.h"
#include "ui/theme/Brand.h"

#include <QImage>
#include <QPainter>
#include <QUrlQuery>
#include <cmath>
#include <gtest/gtest.h>

using namespace Onboarding;
using R = RailState;

namespace {

std::string railText(const Progress& p) {
    std::string out;
    for (const Step step : allSteps) {
        switch (railState(step, p)) {
        case R::open:
            out += 'o';
            break;
        case R::current:
            out += 'C';
            break;
        case R::done:
            out += 'd';
            break;
        case R::waiting:
            out += 'w';
            break;
        }
    }
    return out;
}

} // namespace

TEST(WizardRail, MarksEachStepByTheStoredProgress) {
    // One letter per step, welcome first: o open, C current, d done, w waiting.
    struct Case {
        qint64 step;
        bool mailSent;
        bool finishing;
        const char* rail;
    };
    const Case cases[] = {
        {0, false, false, "Cooooo"},
        {1, false, false, "dCoooo"},
        {3, false, false, "dddCoo"},
        {5, false, true, "dddddC"},
        // Mail sent: the key request stays done and the connect step waits, wherever the
        // seller is, until the test has passed.
        {0, true, false, "Cdoowo"},
        {1, true, false, "dCoowo"},
        {2, true, false, "ddCowo"},
        {4, true, false, "ddddCo"},
        {5, true, true, "dddddC"},
        // Stored values the wizard does not know: the welcome step, nothing done by position.
        {7, false, false, "Cooooo"},
        {-1, false, false, "Cooooo"},
        {7, true, false, "Cdoowo"},
        {-1, true, false, "Cdoowo"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(railText({c.step, c.mailSent, c.finishing}), c.rail)
            << "step " << c.step << " mail " << c.mailSent << " finishing " << c.finishing;
    }
}

TEST(WizardRail, TheDoneStepIsNeverEnteredAndNothingWhileFinishing) {
    for (const Step step : allSteps) {
        EXPECT_EQ(railEnabled(step, {2, false, false}), step != Step::done);
        // A stray stored value does not lock anything either.
        EXPECT_EQ(railEnabled(step, {7, true, false}), step != Step::done);
        EXPECT_FALSE(railEnabled(step, {5, true, true}));
    }
    EXPECT_EQ(railTitle(Step::requestKey), QStringLiteral("Key anfordern"));
    EXPECT_EQ(stepNumber(Step::welcome), 1);
    EXPECT_EQ(stepNumber(Step::done), 6);
}

TEST(WizardContent, ShowsTheViewOfTheStoredStep) {
    struct Case {
        qint64 step;
        bool mailSent;
        bool showMail;
        StepView view;
        int spacing;
    };
    const Case cases[] = {
        {0, false, false, StepView::welcome, 26},    {-1, true, false, StepView::welcome, 26},
        {6, false, false, StepView::welcome, 26},    {1, false, false, StepView::requestKey, 18},
        {1, true, false, StepView::waiting, 18},     {1, true, true, StepView::requestKey, 18},
        {2, true, false, StepView::apiPassword, 18}, {3, false, false, StepView::printer, 18},
        {4, false, false, StepView::connect, 18},    {5, false, false, StepView::done, 24},
    };
    for (const Case& c : cases) {
        const StepView view = viewFor({c.step, c.mailSent, false}, c.showMail);
        EXPECT_EQ(view, c.view) << "step " << c.step;
        EXPECT_EQ(spacing(view), c.spacing) << "step " << c.step;
    }
}

TEST(WizardConnect, TestsOnlyWithKeyAndLoginBeyondBlanksAndAnyPassword) {
    const Credentials full{"key", "shop@example.test", "pw"};
    EXPECT_TRUE(canTest(full, false));
    EXPECT_FALSE(canTest(full, true)); // one test at a time
    EXPECT_FALSE(canTest({" \t", "shop@example.test", "pw"}, false));
    EXPECT_FALSE(canTest({"key", " \n ", "pw"}, false));
    EXPECT_FALSE(canTest({"key", "shop@example.test", ""}, false));
    EXPECT_TRUE(canTest({"key", "shop@example.test", "   "}, false));
    // The test gets the key and login trimmed and the password as typed.
    EXPECT_EQ(trimmed({" key\n", "\tshop@example.test ", " pw "}),
              (Credentials{"key", "shop@example.test", " pw "}));
}

TEST(WizardDone, SummarisesConnectionAndPrinters) {
    EXPECT_EQ(billbeeSummary(Load::loading, 12),
              QStringLiteral("verbunden · Bestellungen werden geladen …"));
    EXPECT_EQ(billbeeSummary(Load::ready, 0), QStringLiteral("verbunden · 0 offene Bestellungen"));
    EXPECT_EQ(billbeeSummary(Load::ready, 3), QStringLiteral("verbunden · 3 offene Bestellungen"));
    EXPECT_EQ(labelsSummary(QString()), QStringLiteral("Systemstandard"));
    EXPECT_EQ(labelsSummary(QStringLiteral("Zebra")), QStringLiteral("Zebra"));
    EXPECT_EQ(packListSummary(QStringLiteral("Laser"), true, false),
              QStringLiteral("Laser · beidseitig · schwarz-weiß"));
    EXPECT_EQ(packListSummary(QStringLiteral("Laser"), false, true),
              QStringLiteral("Laser · einseitig · farbig"));
    EXPECT_EQ(packListSummary(QString(), true, false), QStringLiteral("Druckdialog"));
    EXPECT_EQ(systemDefaultName(QString()), QStringLiteral("Systemstandard"));
    EXPECT_EQ(systemDefaultName(QStringLiteral("Zebra")), QStringLiteral("Systemstandard (Zebra)"));
}

TEST(KeyMail, NamesTheTrimmedLoginOrThePlaceholder) {
    const QString blank = KeyMail::body(QStringLiteral(" \t\n"));
    EXPECT_TRUE(
        blank.contains(QStringLiteral("Mein Billbee-Login: [deine Billbee-Login-Adresse]\n\n")));
    EXPECT_EQ(KeyMail::body(QString()), blank);
    const QString body = KeyMail::body(QStringLiteral("  ida@laden.de \n"));
    EXPECT_TRUE(body.startsWith(QStringLiteral("Hallo Billbee-Team,\n\nich möchte")));
    EXPECT_TRUE(body.contains(QStringLiteral("Mein Billbee-Login: ida@laden.de\n\n")));
    EXPECT_TRUE(body.endsWith(QStringLiteral("\n\nVielen Dank und viele Grüße")));
    EXPECT_TRUE(body.contains(QStringLiteral("mit der Desktop-App Stapelmaus.")));
    EXPECT_FALSE(body.contains(QStringLiteral("Mac")));
}

TEST(KeyMail, TheLinkCarriesTextAndSubjectIntactAndNothingElse) {
    // A login that would add recipients or header fields if it were pasted into the link.
    const QString login =
        QStringLiteral("jörg+shop@straße.de&cc=spy@evil.test&bcc=x#frag?to=y\r\nBcc: z@evil.test ");
    const QUrl link = KeyMail::url(QStringLiteral("support@billbee.io"), login);
    ASSERT_TRUE(link.isValid());
    const QByteArray encoded = link.toEncoded();
    EXPECT_TRUE(encoded.startsWith("mailto:support@billbee.io?subject=API-Key%20f%C3%BCr%20"
                                   "Stapelmaus&body="))
        << encoded.toStdString();
    const QByteArray query = encoded.mid(encoded.indexOf('?') + 1);
    EXPECT_EQ(query.count('&'), 1) << "one separator between subject and body";
    EXPECT_EQ(query.count('='), 2);
    for (const char raw : {'#', '+', '?', '\n', '\r', ' '})
        EXPECT_FALSE(query.contains(raw)) << "raw " << int(raw);

    // What a mail program reads back: exactly the subject and the text, umlauts, ß and line
    // breaks included.
    const QUrl parsed = QUrl::fromEncoded(encoded);
    EXPECT_EQ(parsed.path(), QStringLiteral("support@billbee.io"));
    const QUrlQuery items(parsed);
    ASSERT_EQ(items.queryItems().size(), 2);
    EXPECT_EQ(items.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              KeyMail::subject);
    EXPECT_EQ(items.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
              KeyMail::body(login));

    // The address comes from a setting: it cannot add a query either.
    const QUrl odd = KeyMail::url(QStringLiteral("help@shop.test?cc=spy@evil.test"), QString());
    EXPECT_EQ(QUrlQuery(QUrl::fromEncoded(odd.toEncoded())).queryItems().size(), 2);
    EXPECT_FALSE(KeyMail::url(QStringLiteral("  "), login).isValid());
}

TEST(KeyReminder, ComesAtTheNextNineOClockOnTheClock) {
    LocalZoneGuard berlin("Europe/Berlin");
    const auto at = [](const char* text) {
        return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); // local time
    };
    struct Case {
        const char* now;
        const char* expected;
        qint64 secondsLater;
    };
    const Case cases[] = {
        {"2026-06-10T08:30:00", "2026-06-10T09:00:00", 30 * 60},
        {"2026-06-10T08:59:59", "2026-06-10T09:00:00", 1},
        {"2026-06-10T09:00:00", "2026-06-11T09:00:00", 24 * 3600},
        {"2026-06-10T09:30:00", "2026-06-11T09:00:00", 23 * 3600 + 30 * 60},
        {"2026-06-10T23:59:00", "2026-06-11T09:00:00", 9 * 3600 + 60},
        // The clocks go forward in the night to 29 March: 9:00 on the clock is an hour nearer.
        {"2026-03-28T22:00:00", "2026-03-29T09:00:00", 10 * 3600},
        {"2026-03-29T01:30:00", "2026-03-29T09:00:00", 6 * 3600 + 30 * 60},
        // …and back in the night to 25 October: an hour farther.
        {"2026-10-24T22:00:00", "2026-10-25T09:00:00", 12 * 3600},
    };
    for (const Case& c : cases) {
        const QDateTime next = KeyReminder::nextMoment(at(c.now));
        EXPECT_EQ(next.toLocalTime(), at(c.expected)) << c.now;
        EXPECT_EQ(next.time(), QTime(9, 0)) << c.now;
        EXPECT_EQ(at(c.now).secsTo(next), c.secondsLater) << c.now;
    }
}

TEST(WizardMarker, ADashedRingShowsItsGapsAndASolidOneNone) {
    // The share of the ring's middle line where the page shows through.
    const auto gaps = [](bool dashed) {
        QImage picture(28, 28, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        MarkerLook look;
        look.ring = Brand::honey;
        look.dashed = dashed;
        look.ringWidth = 2;
        {
            QPainter painter(&picture);
            paintMarker(painter, QRectF(0, 0, 28, 28), look);
        }
        int open = 0;
        constexpr int samples = 360;
        for (int i = 0; i < samples; ++i) {
            const double angle = 2 * M_PI * i / samples;
            const int x = int(std::lround(14 + 13 * std::cos(angle) - 0.5));
            const int y = int(std::lround(14 + 13 * std::sin(angle) - 0.5));
            if (qAlpha(picture.pixel(x, y)) < 64) ++open;
        }
        return double(open) / samples;
    };
    // 3 on, 2 off: about two fifths open.
    EXPECT_GT(gaps(true), 0.2);
    EXPECT_LT(gaps(false), 0.02);
}
