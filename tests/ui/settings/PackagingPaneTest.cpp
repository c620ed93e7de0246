/*
 * Checks how the packaging settings read, show and store what a seller types. The first tests put
 * tables of texts and numbers through CmField's parse, refusal and format without opening a
 * window. The others open the settings window on the packaging pane, send it keys and clicks, and
 * compare the store's packagings with the text in the fields and the hint of the row. Lengths are
 * held in centimetres whatever unit is shown, weights in grams. Those tests call make() first and,
 * where they need rows from the start, fill the store before the pane is opened.
 */
#include "ui/settings/PackagingPane.h"

#include "SettingsTesting.h"
#include "settings/SettingsKeys.h"
#include "ui/common/Picker.h"
#include "ui/settings/CmField.h"
#include "ui/theme/BrandButton.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cmath>

using settings_test::settle;
using settings_test::shoot;
using settings_test::shownRows;

using Kind = CmField::Kind;

// The unit matters to lengths alone: "2,5" in mm is stored as 0.25 cm, while "1500" as grams stays
// 1500 under "mm". The same text can read for one kind and not for another: "1.5" is a length of
// 1.5, but is refused as a weight. "1.234.567" is grouped properly and is still refused, being
// more than the 100000 g a weight may have.
TEST(CmField, ParsesCommaOrPointInTheUnitAndRefusesTheRest) {
    const struct {
        QString text;
        Kind kind;
        QString unit;
        // In centimetres or grams; nullopt marks a text that has to be refused. That differs from
        // 0, which is a figure that reads for whole grams.
        std::optional<double> stored;
    } cases[] = {
        {"2,5", Kind::length, "mm", 0.25},
        {"12,34", Kind::length, "mm", 1.234},
        {" \t1.5 ", Kind::length, "cm", 1.5},
        {"+2", Kind::length, "cm", 2},
        {"500", Kind::length, "cm", 500},
        {"1500", Kind::grams, "mm", 1500},
        {"12,5", Kind::grams, "cm", 12.5},
        // Weights as Germans write them: a comma the decimal mark, a point between thousands,
        // "kg" kilograms; whole grams rounded.
        {"1500", Kind::wholeGrams, "cm", 1500},
        {"31,5 kg", Kind::wholeGrams, "cm", 31500},
        {"0,25kg", Kind::wholeGrams, "cm", 250},
        {"12,5", Kind::wholeGrams, "cm", 13},
        {"1.500", Kind::wholeGrams, "cm", 1500},
        {"1.500,5", Kind::wholeGrams, "cm", 1501},
        {"1.500,5", Kind::grams, "cm", 1500.5},
        {"1,500", Kind::grams, "cm", 1.5},
        {"+1.000 g", Kind::grams, "cm", 1000},
        {",5", Kind::grams, "cm", 0.5},
        {"40 g", Kind::wholeGrams, "cm", 40},
        // A point that groups no thousands could be meant either way; nor is "1e2" German.
        {"1.5", Kind::wholeGrams, "cm", std::nullopt},
        {"0.25kg", Kind::wholeGrams, "cm", std::nullopt},
        {"12.50", Kind::grams, "cm", std::nullopt},
        {"1234.567", Kind::grams, "cm", std::nullopt},
        {"1,500.5", Kind::grams, "cm", std::nullopt},
        {"1.50.000", Kind::grams, "cm", std::nullopt},
        {"1..500", Kind::grams, "cm", std::nullopt},
        {"1,", Kind::grams, "cm", std::nullopt},
        {"1e2", Kind::grams, "cm", std::nullopt},
        {"1.234.567", Kind::grams, "cm", std::nullopt},
        {"0", Kind::wholeGrams, "cm", 0},
        {"100 kg", Kind::wholeGrams, "cm", 100000},
        {"0", Kind::length, "cm", std::nullopt},
        {"0", Kind::grams, "cm", std::nullopt},
        {"-3", Kind::length, "cm", std::nullopt},
        {"-50", Kind::wholeGrams, "cm", std::nullopt},
        {"", Kind::length, "cm", std::nullopt},
        {"abc", Kind::grams, "cm", std::nullopt},
        {"1,5cm", Kind::length, "cm", std::nullopt},
        {"1,5x", Kind::wholeGrams, "cm", std::nullopt},
        {"1,2,3", Kind::length, "cm", std::nullopt},
        {"0x10", Kind::grams, "cm", std::nullopt},
        {"inf", Kind::grams, "cm", std::nullopt},
        {"nan", Kind::wholeGrams, "cm", std::nullopt},
        {"1e400", Kind::grams, "cm", std::nullopt},
        // Below what a ruler or a scale shows: under a tenth of a millimetre, a hundredth of a
        // gram; the exponent form reads for a length, and is held to the same rule.
        {"0,1", Kind::length, "mm", 0.01},
        {"0,09", Kind::length, "mm", std::nullopt},
        {"0,009", Kind::length, "cm", std::nullopt},
        {"1e-300", Kind::length, "cm", std::nullopt},
        {"1e2", Kind::length, "cm", 100},
        {"1e3", Kind::length, "cm", std::nullopt},
        {"0,01", Kind::grams, "cm", 0.01},
        {"0,005", Kind::grams, "cm", std::nullopt},
        {"0,4", Kind::wholeGrams, "cm", 0},
        // Beyond a parcel: more than 500 cm, more than 100 kg.
        {"500,1", Kind::length, "cm", std::nullopt},
        {"5001", Kind::length, "mm", std::nullopt},
        {"99999999999999999999", Kind::length, "cm", std::nullopt},
        {"100001", Kind::grams, "cm", std::nullopt},
        {"100,5 kg", Kind::wholeGrams, "cm", std::nullopt},
        {"1234567890123456789012345", Kind::wholeGrams, "cm", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " " + c.unit.toStdString());
        const auto parsed = CmField::parse(c.text, c.kind, c.unit);
        // Both sides must agree on whether there is a value before either is dereferenced. ASSERT
        // ends the test at the first row that disagrees, so the rows after it are not tried in
        // that run.
        ASSERT_EQ(parsed.has_value(), c.stored.has_value());
        if (parsed) {
            // Compared with a tolerance of a few units in the last place, because turning
            // millimetres into centimetres need not give the very double the table's literal
            // stands for, as with 12,34 mm and 1.234.
            EXPECT_DOUBLE_EQ(*parsed, *c.stored);
        }
    }
}

// The words depend on the kind and on what is wrong. A weight whose point could be read two ways
// gets the advice on writing figures; other refused texts, "abc" among them, get the range of
// their kind. That range starts at 0 for whole grams and at 0,01 g for grams, and for lengths it
// is given in the unit shown: 0,01 to 500 cm is 0,1 to 5000 mm.
TEST(CmField, SaysWhyAnEntryWasRefused) {
    const QString unclear =
        QStringLiteral("Tausender mit Punkt, Nachkommastellen mit Komma: 1.500 oder 12,5.");
    const struct {
        QString text;
        Kind kind;
        QString unit;
        QString why;
    } cases[] = {
        {"1.5", Kind::wholeGrams, "cm", unclear},
        {"1,500.5", Kind::grams, "cm", unclear},
        {"101 kg", Kind::wholeGrams, "cm", "Nur Gewichte von 0 bis 100 kg."},
        {"abc", Kind::wholeGrams, "cm", "Nur Gewichte von 0 bis 100 kg."},
        {"0", Kind::grams, "cm", "Nur Gewichte von 0,01 g bis 100 kg."},
        // Lengths keep either decimal mark: there a point is never in doubt.
        {"1.5.", Kind::length, "mm", "Nur Maße von 0,1 bis 5000 mm."},
        {"501", Kind::length, "cm", "Nur Maße von 0,01 bis 500 cm."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CmField::refusal(c.text, c.kind, c.unit), c.why) << c.text.toStdString();
}

// The value is turned into the unit first and rounded after: 3.14159 cm is 31.4159 mm and shows as
// "31,42", where rounding first would give "31,4". Zeros at the end are dropped, so 12.5 shows as
// "12,5" and not "12,50". Grams keep six significant digits, which brings the exponent at 1234567;
// whole grams show every digit. No value gives an empty text.
TEST(CmField, FormatsWithTwoDecimalsInTheUnitAndADecimalComma) {
    const struct {
        std::optional<double> value;
        Kind kind;
        QString unit;
        QString shown;
    } cases[] = {
        {12.5, Kind::length, "cm", "12,5"},          {12.5, Kind::length, "mm", "125"},
        {3.14159, Kind::length, "cm", "3,14"},       {3.14159, Kind::length, "mm", "31,42"},
        {0.125, Kind::length, "cm", "0,13"},         {1.234, Kind::length, "cm", "1,23"},
        {1500, Kind::grams, "mm", "1500"},           {0.5, Kind::grams, "mm", "0,5"},
        {1234567, Kind::grams, "cm", "1,23457e+06"}, {1234567, Kind::wholeGrams, "cm", "1234567"},
        {12.5, Kind::wholeGrams, "cm", "13"},        {std::nullopt, Kind::length, "cm", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        EXPECT_EQ(CmField::format(c.value, c.kind, c.unit), c.shown);
    }
}

// The helpers differ in whether they leave the field, and a figure is stored only once the seller
// is done with it. type() and clear() keep the focus and so leave a figure pending; enter()
// finishes with a key unless told not to.
class PackagingPaneTest : public SettingsWindowTest {
protected:
    // The window has to be active before keys and focus mean anything. The wait is checked with
    // EXPECT because ASSERT cannot be used in a function that returns a value; tests that depend
    // on it wait once more with ASSERT.
    PackagingPane& openPackagings() {
        open();
        view->choose(SettingsPane::packaging);
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        settle();
        return pane<PackagingPane>();
    }

    // Types at the cursor without selecting what is there, so "!" makes "Erster!" out of "Erster".
    void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        QTest::keyClicks(field, text);
        settle();
    }

    // One Backspace on the selected text empties the field in a single edit.
    void clear(QLineEdit* field) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        settle();
    }

    // Typed over the whole text, then done with the key (Tab, Return; none for Key_unknown).
    void enter(QLineEdit* field, const QString& text, Qt::Key done = Qt::Key_Tab) {
        field->setFocus(Qt::TabFocusReason);
        field->selectAll();
        // Sending no keys at all would leave the old text standing, so an empty entry has to be
        // made by deleting the selection.
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
        settle();
        // With Key_unknown the text stays in the field as an unfinished edit, for tests that look
        // at the store before the seller is done.
        if (done != Qt::Key_unknown) QTest::keyClick(field, done);
        settle();
    }

    // Asks the store at each call, so a check after an edit sees the value of that moment. The
    // list must not be empty.
    const Packaging& first() const { return store->packagings().first(); }
    // An envelope with every value set.
    static Packaging c6() {
        // Filled by position: after id and name come the own weight of 10 g, the limit of 50 g,
        // then 16.2 cm and 11.4 cm. The tests below expect these figures literally, such as "162"
        // and "114" in millimetres, so a change here has to be made there too.
        return {QStringLiteral("C6"), QStringLiteral("C6"), 10, 50, 16.2, 11.4,
                std::nullopt,         std::nullopt};
    }

    // Searches all levels below the widget. Every row uses the same names for its controls, so a
    // control has to be looked up in its row and not in the pane. A missing part is reported by
    // name, but the caller still gets null.
    template <class Part = QLineEdit> static Part* find(QWidget* in, const QString& name) {
        auto* found = in->findChild<Part*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // A list of the moment: it has to be fetched again after a packaging was added or deleted.
    static QList<PackagingRow*> rows(PackagingPane& p) { return shownRows<PackagingRow>(&p); }
};

// Takes one packaging from its creation through every kind of entry. The steps build on each
// other, as each check starts from what the step before it stored.
TEST_F(PackagingPaneTest, EmptyListThenAddedPackagingsEditedAsTyped) {
    make();
    PackagingPane& p = openPackagings();
    // Without an active window the focus checks below would fail for a reason that has nothing to
    // do with the pane, so the test stops here instead.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    EXPECT_TRUE(find<QLabel>(&p, "empty")->isVisible());
    EXPECT_FALSE(find<QWidget>(&p, "header")->isVisible());
    shoot(view.get(), QStringLiteral("settings-packaging-empty"));

    QTest::mouseClick(find<BrandButton>(&p, "add"), Qt::LeftButton);
    settle();
    ASSERT_EQ(store->packagings().size(), 1);
    EXPECT_EQ(first().grams, 0);
    // The id is there as soon as the packaging is added, before the seller has typed anything.
    EXPECT_EQ(first().id.size(), 36);
    ASSERT_EQ(rows(p).size(), 1);
    EXPECT_FALSE(find<QLabel>(&p, "empty")->isVisible());
    EXPECT_TRUE(find<QWidget>(&p, "header")->isVisible());
    PackagingRow* row = rows(p).first();
    // The seller goes on with the new packaging's name.
    QLineEdit* name = find(row, "name");
    EXPECT_TRUE(name->hasFocus());

    // The name at each key, as typed, blanks kept; the field keeps focus and cursor through
    // the saves.
    QTest::keyClicks(name, QStringLiteral(" C6 "));
    settle();
    EXPECT_EQ(first().name, QStringLiteral(" C6 "));
    // The row must be the same widget after the saves. A rebuilt one would take away the field the
    // seller is typing in, and the pointers this test keeps to the row and its fields would
    // dangle.
    EXPECT_EQ(rows(p).first(), row);
    EXPECT_TRUE(name->hasFocus());
    EXPECT_EQ(name->cursorPosition(), 4);

    // A figure is stored when the seller is done with its field: a decimal mark reads as one,
    // "kg" as kilograms; done, the field shows whole grams. Emptied, the own weight is 0 and
    // the limit none.
    QLineEdit* grams = find(row, "grams");
    QLineEdit* upTo = find(row, "upTo");
    enter(grams, QStringLiteral("12,5"), Qt::Key_unknown);
    // Still the 0 from the creation while "12,5" stands unfinished in the field; Tab then stores
    // it, rounded to 13.
    EXPECT_EQ(first().grams, 0);
    QTest::keyClick(grams, Qt::Key_Tab);
    settle();
    EXPECT_EQ(first().grams, 13);
    EXPECT_EQ(grams->text(), QStringLiteral("13"));
    EXPECT_TRUE(upTo->hasFocus());
    // Return stores and stays.
    enter(upTo, QStringLiteral("31,5 kg"), Qt::Key_Return);
    // 31,5 kg times 1000 is 31500 g. The text changes to the stored figure although the focus
    // stays in the field.
    EXPECT_EQ(first().upToGrams, 31500);
    EXPECT_EQ(upTo->text(), QStringLiteral("31500"));
    EXPECT_TRUE(upTo->hasFocus());
    enter(grams, QString());
    EXPECT_EQ(first().grams, 0);
    EXPECT_EQ(grams->text(), QStringLiteral("0"));
    enter(upTo, QString());
    EXPECT_EQ(first().upToGrams, std::nullopt);
    // No limit is not the same as a limit of 0, so the empty field says in its placeholder what
    // the missing value means.
    EXPECT_EQ(upTo->placeholderText(), QStringLiteral("alles"));

    // Lengths: 0, a negative or no number leave the length stored; emptied, none.
    QLineEdit* length = find(row, "length");
    enter(length, QStringLiteral("16,2"));
    EXPECT_EQ(first().lengthCm, 16.2);
    // Each bad text is typed over the 16,2 that the field took back after the one before it.
    for (const QString& bad : {QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("ab")}) {
        enter(length, bad);
        EXPECT_EQ(first().lengthCm, 16.2) << bad.toStdString();
        EXPECT_EQ(length->text(), QStringLiteral("16,2"));
    }
    enter(length, QString());
    EXPECT_EQ(first().lengthCm, std::nullopt);
    enter(find(row, "width"), QStringLiteral("11,4"));
    EXPECT_EQ(first().widthCm, 11.4);
    // Storing the width must not bring back the length that was emptied just before.
    EXPECT_EQ(length->text(), QString());
    shoot(view.get(), QStringLiteral("settings-packaging"));
    EXPECT_TRUE(settings_test::savedShown(*view));
}

// While the seller is in the field, the refused text stays and no hint shows. Leaving it brings
// back the stored value and, with it, the reason.
TEST_F(PackagingPaneTest, ARefusedEntryShowsTheStoredValueAgainWithAHintWhenLeft) {
    make();
    store->setPackagings({c6()});
    PackagingPane& p = openPackagings();
    PackagingRow* row = rows(p).first();
    auto* hint = find<QLabel>(row, "hint");
    EXPECT_FALSE(hint->isVisible());
    const struct {
        const char* field;
        QString typed;
        QString shown;
        QString why;
    } cases[] = {
        {"length", "0", "16,2", "Nur Maße von 0,01 bis 500 cm."},
        {"width", "99999999999999999999", "11,4", "Nur Maße von 0,01 bis 500 cm."},
        {"grams", "-50", "10", "Nur Gewichte von 0 bis 100 kg."},
        {"upTo", "101 kg", "50", "Nur Gewichte von 0 bis 100 kg."},
        {"upTo", "1,5x", "50", "Nur Gewichte von 0 bis 100 kg."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Pasted over the field: one edit, no shorter figure on the way.
        QLineEdit* field = find(row, c.field);
        field->setFocus();
        field->selectAll();
        QGuiApplication::clipboard()->setText(c.typed);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        settle();
        EXPECT_EQ(field->text(), c.typed);
        // The row has one hint for all its fields. From the second case on it is still showing the
        // reason of the case before, and the new text has to put it away.
        EXPECT_FALSE(hint->isVisible());
        // Leaving it the seller's way, with Tab.
        QTest::keyClick(field, Qt::Key_Tab);
        settle();
        EXPECT_FALSE(field->hasFocus());
        EXPECT_EQ(field->text(), c.shown);
        EXPECT_TRUE(hint->isVisible());
        EXPECT_EQ(hint->text(), c.why);
    }
    // Comparing the whole packaging also catches a refused entry that changed a field other than
    // its own.
    EXPECT_EQ(first(), c6());
    shoot(view.get(), QStringLiteral("settings-packaging-refused"));
    // Typing again puts the hint away.
    type(find(row, "grams"), QStringLiteral("2"));
    EXPECT_FALSE(hint->isVisible());
}

// The cases run on one row and share its state, so a refused entry expects what the last accepted
// one left: "1.5" keeps the 13 that "12,5" stored. Moving or removing a case can change what later
// ones must expect.
TEST_F(PackagingPaneTest, TypedEntriesReadAsGermansWriteAndARefusedOneKeepsTheValueFromBefore) {
    make();
    Packaging box = c6();
    // None of "1", "10" and "101" reads as 31500, so a figure left over from typing "101 kg" would
    // show up in the first case.
    box.upToGrams = 31500;
    store->setPackagings({box});
    PackagingPane& p = openPackagings();
    PackagingRow* row = rows(p).first();
    auto* hint = find<QLabel>(row, "hint");
    const QString weights = QStringLiteral("Nur Gewichte von 0 bis 100 kg.");
    const QString unclear =
        QStringLiteral("Tausender mit Punkt, Nachkommastellen mit Komma: 1.500 oder 12,5.");
    // Any name other than "upTo" and "grams" reads the length; a case for another field needs a
    // branch of its own.
    const auto stored = [this](const QString& field) -> std::optional<double> {
        if (field == u"upTo") return first().upToGrams;
        if (field == u"grams") return first().grams;
        return first().lengthCm;
    };
    // One after the other, each typed over the whole text and left with Tab: the
    // figures stored on the way to a refused entry ("1", "10", "101") do not stay.
    const struct {
        const char* field;
        QString typed;
        // What the store holds after the case, be it the new figure or the one kept.
        std::optional<double> stored;
        QString shown;
        // Empty when the entry is accepted and no hint may show.
        QString why;
    } cases[] = {
        {"upTo", "101 kg", 31500, "31500", weights},
        {"upTo", "501", 501, "501", ""},
        {"upTo", "0", 0, "0", ""},
        {"upTo", "1.500", 1500, "1500", ""},
        {"upTo", "1.500,5", 1501, "1501", ""},
        {"upTo", "31,5", 32, "32", ""},
        {"upTo", "31,5 kg", 31500, "31500", ""},
        {"upTo", "12,5", 13, "13", ""},
        {"upTo", "1.5", 13, "13", unclear},
        {"grams", "1.500", 1500, "1500", ""},
        {"grams", "-5", 1500, "1500", weights},
        {"length", "501", 16.2, "16,2", "Nur Maße von 0,01 bis 500 cm."},
        {"length", "50,5", 50.5, "50,5", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed.toStdString());
        QLineEdit* field = find(row, c.field);
        field->setFocus(Qt::TabFocusReason);
        field->selectAll();
        // Key by key, each stored (or not) before the next as when the seller types.
        for (const QChar key : c.typed) {
            QTest::keyClicks(field, QString(key));
            settle();
        }
        QTest::keyClick(field, Qt::Key_Tab);
        settle();
        EXPECT_FALSE(field->hasFocus());
        EXPECT_EQ(stored(c.field), c.stored);
        EXPECT_EQ(field->text(), c.shown);
        // Checked for accepted entries too: the "1.500" for the own weight follows a refused
        // limit, whose hint must be gone by then.
        EXPECT_EQ(hint->isVisible(), !c.why.isEmpty());
        if (!c.why.isEmpty()) {
            EXPECT_EQ(hint->text(), c.why);
        }
    }
    // After the whole sequence the settings must hold the same list as the store, not an entry
    // from on the way.
    EXPECT_EQ(settings->data(SettingsKeys::packagings), Packaging::encodeList(store->packagings()));
}

// A change of unit only converts for display: 16.2 cm shows as "162" in mm and the store keeps
// 16.2. The unit is changed once through the picker and later straight in the settings, and the
// fields have to follow both.
TEST_F(PackagingPaneTest, TheUnitChangesWhatIsShownNotWhatIsStored) {
    make();
    store->setPackagings({c6()});
    PackagingPane& p = openPackagings();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    PackagingRow* row = rows(p).first();
    EXPECT_EQ(find(row, "length")->text(), QStringLiteral("16,2"));
    settings_test::pick(find<Picker>(&p, "unit"), QStringLiteral("Millimeter (mm)"));
    settle();
    EXPECT_EQ(settings->text(SettingsKeys::lengthUnit), QStringLiteral("mm"));
    EXPECT_EQ(find(row, "length")->text(), QStringLiteral("162"));
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    enter(find(row, "thickness"), QStringLiteral("12,34"));
    // 12,34 mm divided by 10; compared with a tolerance because of the conversion.
    EXPECT_DOUBLE_EQ(*first().thicknessCm, 1.234);
    settings->setText(SettingsKeys::lengthUnit, QStringLiteral("cm"));
    settle();
    EXPECT_EQ(find(row, "thickness")->text(), QStringLiteral("1,23"));
    EXPECT_EQ(find(row, "width")->text(), QStringLiteral("11,4"));
    // Compared exactly: had a change of unit written the shown text back, figures with more than
    // two decimals would lose digits, as the 1.234 that shows as "1,23" would.
    EXPECT_EQ(first().lengthCm, 16.2);
    // A figure the seller is still at is stored as meant, in the unit it was typed in, when
    // the unit changes under it; then it shows in the new unit.
    enter(find(row, "width"), QStringLiteral("120"), Qt::Key_unknown);
    settings->setText(SettingsKeys::lengthUnit, QStringLiteral("mm"));
    settle();
    // The pending text has to be read before the field takes on the new unit. Read as centimetres,
    // "120" is 120 and then shows as "1200"; read as millimetres, it would have become 12.
    EXPECT_EQ(first().widthCm, 120);
    EXPECT_EQ(find(row, "width")->text(), QStringLiteral("1200"));
}

// What the seller is still typing stays when the unit changes; left, the field shows the value
// from before in the new unit.
TEST_F(PackagingPaneTest, TheUnitLeavesAlonePartTypedTextOfTheFieldTheSellerIsIn) {
    make();
    store->setPackagings({c6()});
    PackagingPane& p = openPackagings();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    PackagingRow* row = rows(p).first();
    QLineEdit* width = find(row, "width");
    // Emptying the field does not store an empty width, since the focus stays in it. The 11.4 is
    // therefore still there to come back at the end.
    clear(width);
    type(width, QStringLiteral("1.5x"));
    settings->setText(SettingsKeys::lengthUnit, QStringLiteral("mm"));
    settle();
    // The fields the seller is not in change to the new unit at once.
    EXPECT_EQ(find(row, "length")->text(), QStringLiteral("162"));
    EXPECT_TRUE(width->hasFocus());
    EXPECT_EQ(width->text(), QStringLiteral("1.5x"));
    QTest::keyClick(width, Qt::Key_Tab);
    settle();
    // The refused text gives way to the stored 11.4 cm, shown in the unit chosen in the meantime.
    EXPECT_EQ(width->text(), QStringLiteral("114"));
    EXPECT_EQ(first().widthCm, 11.4);
}

// Tab goes down the pane as it reads, from the pane opened fresh with nothing pressed: the
// unit, each packaging's controls, then "Verpackung hinzufügen"; a packaging added from the
// keyboard takes the focus to its name and its place before the button.
TEST_F(PackagingPaneTest, TabGoesFromTheUnitThroughTheRowsToTheAddButton) {
    make();
    store->setPackagings({c6()});
    PackagingPane& p = openPackagings();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    auto* add = find<BrandButton>(&p, "add");
    QWidget* unit = find<QWidget>(&p, "unit");
    // The stops from the unit on, until the add button.
    const auto walk = [&] {
        unit->setFocus(Qt::TabFocusReason);
        QStringList stops;
        // Three rows of seven controls and the button make 22 stops, so 30 is enough for the
        // longest walk and ends one that goes round without reaching the button.
        for (int i = 0; i < 30 && QApplication::focusWidget() != add; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            settle();
            QWidget* focus = QApplication::focusWidget();
            // With no focus there is nothing to send the next Tab to. The marker makes the
            // comparison fail and shows how far the walk got.
            if (!focus) return stops << QStringLiteral("(none)");
            const QList<PackagingRow*> shown = rows(p);
            const auto row = std::find_if(shown.begin(), shown.end(),
                                          [focus](QWidget* r) { return r->isAncestorOf(focus); });
            // A control in a row is noted with the row's index, as "0.name", since the names
            // repeat from row to row; one outside the rows by its name alone.
            stops << (row == shown.end() ? focus->objectName()
                                         : QStringLiteral("%1.%2")
                                               .arg(row - shown.begin())
                                               .arg(focus->objectName()));
        }
        return stops;
    };
    const auto expected = [](int rowCount) {
        // The order in which a row is read: "delete" comes after the limit and before the lengths.
        // A control added to the row needs its place here.
        const QStringList controls{"name",   "grams", "upTo",     "delete",
                                   "length", "width", "thickness"};
        QStringList stops;
        for (int r = 0; r < rowCount; ++r)
            for (const QString& control : controls)
                stops << QStringLiteral("%1.%2").arg(r).arg(control);
        return stops << QStringLiteral("add");
    };
    EXPECT_EQ(walk(), expected(1));

    // The number of rows after each addition, starting from the one packaging set above.
    for (const int added : {2, 3}) {
        add->setFocus(Qt::TabFocusReason);
        QTest::keyClick(add, Qt::Key_Return);
        settle();
        ASSERT_EQ(rows(p).size(), added);
        EXPECT_TRUE(find(rows(p).last(), "name")->hasFocus());
        // Qt puts widgets made later further back in the tab order, so a new row would come after
        // the button if it were not given its place before it.
        EXPECT_EQ(walk(), expected(added));
    }
}

// Ids are not forced to be unique: the store takes the list as it is, and the pane shows a row for
// each entry, repeated or not.
TEST_F(PackagingPaneTest, ARepeatedIdEditsTheFirstAndDeletesBoth) {
    make();
    const auto packaging = [](const char* id, const char* name) {
        Packaging p;
        p.id = QString::fromUtf8(id);
        p.name = QString::fromUtf8(name);
        return p;
    };
    const Packaging a = packaging("X", "Erster");
    const Packaging b = packaging("X", "Zweiter");
    const Packaging c = packaging("Y", "Karton");
    store->setPackagings({a, b, c});
    PackagingPane& p = openPackagings();
    ASSERT_EQ(rows(p).size(), 3);
    type(find(rows(p)[1], "name"), QStringLiteral("!"));
    // The key went to the second row, yet the first packaging changes: an edit goes by id and
    // lands on the first entry that has it.
    EXPECT_EQ(store->packagings()[0].name, QStringLiteral("Erster!"));
    EXPECT_EQ(store->packagings()[1].name, QStringLiteral("Zweiter"));
    PackagingRow* kept = rows(p)[2];
    QTest::mouseClick(find<BrandButton>(rows(p)[0], "delete"), Qt::LeftButton);
    settle();
    // Deleting goes by id as well, so one click on the first row removes both "X" entries and
    // leaves "Y".
    ASSERT_EQ(store->packagings().size(), 1);
    EXPECT_EQ(store->packagings()[0].id, QStringLiteral("Y"));
    // The remaining row must be the same widget as before, not one built anew.
    EXPECT_EQ(rows(p), QList<PackagingRow*>{kept});
}
