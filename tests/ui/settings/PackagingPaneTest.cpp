#include "ui/settings/PackagingPane.h"

#include "SettingsTesting.h"
#include "settings/SettingsKeys.h"
#include "ui/settings/CmField.h"
#include "ui/settings/Picker.h"
#include "ui/theme/BrandButton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cmath>

using settings_test::settle;
using settings_test::shoot;
using settings_test::shownRows;

TEST(CmField, ParsesCommaOrPointInTheUnitAndRefusesTheRest) {
    const struct {
        QString text;
        bool length;
        QString unit;
        std::optional<double> stored;
    } cases[] = {
        {"2,5", true, "mm", 0.25},
        {"12,34", true, "mm", 1.234},
        {" \t1.5 ", true, "cm", 1.5},
        {"+2", true, "cm", 2},
        {"1e2", false, "cm", 100},
        {"1500", false, "mm", 1500},
        {"0", true, "cm", std::nullopt},
        {"-3", true, "cm", std::nullopt},
        {"", true, "cm", std::nullopt},
        {"abc", false, "cm", std::nullopt},
        {"1,5cm", true, "cm", std::nullopt},
        {"1,2,3", true, "cm", std::nullopt},
        {"0x10", false, "cm", std::nullopt},
        {"inf", false, "cm", std::nullopt},
        {"nan", false, "cm", std::nullopt},
        {"1e400", false, "cm", std::nullopt},
        {"1234567890123456789012345", false, "cm", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " " + c.unit.toStdString());
        const auto parsed = CmField::parse(c.text, c.length, c.unit);
        ASSERT_EQ(parsed.has_value(), c.stored.has_value());
        if (parsed) {
            EXPECT_DOUBLE_EQ(*parsed, *c.stored);
        }
    }
}

TEST(CmField, FormatsWithTwoDecimalsInTheUnitAndADecimalComma) {
    const struct {
        std::optional<double> value;
        bool length;
        QString unit;
        QString shown;
    } cases[] = {
        {12.5, true, "cm", "12,5"},
        {12.5, true, "mm", "125"},
        {3.14159, true, "cm", "3,14"},
        {3.14159, true, "mm", "31,42"},
        {0.125, true, "cm", "0,13"},
        {1.234, true, "cm", "1,23"},
        {1500, false, "mm", "1500"},
        {0.5, false, "mm", "0,5"},
        {1234567, false, "cm", "1,23457e+06"},
        {std::nullopt, true, "cm", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        EXPECT_EQ(CmField::format(c.value, c.length, c.unit), c.shown);
    }
}

class PackagingPaneTest : public SettingsWindowTest {
protected:
    PackagingPane& openPackagings() {
        open();
        view->choose(SettingsPane::packaging);
        settle();
        return pane<PackagingPane>();
    }

    void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        QTest::keyClicks(field, text);
        settle();
    }

    void clear(QLineEdit* field) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        settle();
    }

    const Packaging& first() const { return store->packagings().first(); }

    template <class Part = QLineEdit> static Part* find(QWidget* in, const QString& name) {
        auto* found = in->findChild<Part*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    static QList<PackagingRow*> rows(PackagingPane& p) { return shownRows<PackagingRow>(&p); }
};

TEST_F(PackagingPaneTest, EmptyListThenAddedPackagingsEditedAsTyped) {
    make();
    PackagingPane& p = openPackagings();
    EXPECT_TRUE(find<QLabel>(&p, "empty")->isVisible());
    EXPECT_FALSE(find<QWidget>(&p, "header")->isVisible());
    shoot(view.get(), QStringLiteral("settings-packaging-empty"));

    QTest::mouseClick(find<BrandButton>(&p, "add"), Qt::LeftButton);
    settle();
    ASSERT_EQ(store->packagings().size(), 1);
    EXPECT_EQ(first().grams, 0);
    EXPECT_EQ(first().id.size(), 36);
    ASSERT_EQ(rows(p).size(), 1);
    EXPECT_FALSE(find<QLabel>(&p, "empty")->isVisible());
    EXPECT_TRUE(find<QWidget>(&p, "header")->isVisible());
    PackagingRow* row = rows(p).first();

    // The name as typed, blanks kept; the field keeps focus and cursor through the saves.
    type(find(row, "name"), QStringLiteral(" C6 "));
    EXPECT_EQ(first().name, QStringLiteral(" C6 "));
    EXPECT_EQ(rows(p).first(), row);
    EXPECT_TRUE(find(row, "name")->hasFocus());
    EXPECT_EQ(find(row, "name")->cursorPosition(), 4);

    // Weights keep their numeric characters only.
    type(find(row, "grams"), QStringLiteral("1,5x"));
    EXPECT_EQ(first().grams, 15);
    EXPECT_EQ(find(row, "grams")->text(), QStringLiteral("15"));
    clear(find(row, "grams"));
    EXPECT_EQ(first().grams, 0);
    EXPECT_EQ(find(row, "grams")->text(), QStringLiteral("0"));
    type(find(row, "upTo"), QStringLiteral("50"));
    EXPECT_EQ(first().upToGrams, 50);
    // Too large for whole grams (pasted over the field): refused, the stored weight stays.
    QGuiApplication::clipboard()->setText(QStringLiteral("1234567890123456789012345"));
    find(row, "upTo")->selectAll();
    QTest::keyClick(find(row, "upTo"), Qt::Key_V, Qt::ControlModifier);
    settle();
    EXPECT_EQ(first().upToGrams, 50);
    EXPECT_EQ(find(row, "upTo")->text(), QStringLiteral("50"));
    clear(find(row, "upTo"));
    EXPECT_EQ(first().upToGrams, std::nullopt);
    EXPECT_EQ(find(row, "upTo")->placeholderText(), QStringLiteral("alles"));

    // Lengths: nothing stored for 0, a negative or no number; emptied, none.
    type(find(row, "length"), QStringLiteral("16,2"));
    EXPECT_EQ(first().lengthCm, 16.2);
    EXPECT_TRUE(find(row, "length")->hasFocus());
    for (const QString& bad : {QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("ab")}) {
        clear(find(row, "length"));
        type(find(row, "length"), bad);
        EXPECT_EQ(first().lengthCm, std::nullopt) << bad.toStdString();
    }
    type(find(row, "width"), QStringLiteral("11,4"));
    shoot(view.get(), QStringLiteral("settings-packaging"));
    EXPECT_TRUE(settings_test::savedShown(*view));
}

TEST_F(PackagingPaneTest, TheUnitChangesWhatIsShownNotWhatIsStored) {
    make();
    store->setPackagings({Packaging{QStringLiteral("C6"), QStringLiteral("C6"), 10, 50, 16.2, 11.4,
                                    std::nullopt, std::nullopt}});
    PackagingPane& p = openPackagings();
    PackagingRow* row = rows(p).first();
    EXPECT_EQ(find(row, "length")->text(), QStringLiteral("16,2"));
    settings_test::pick(find<Picker>(&p, "unit"), QStringLiteral("Millimeter (mm)"));
    settle();
    EXPECT_EQ(settings->text(SettingsKeys::lengthUnit), QStringLiteral("mm"));
    EXPECT_EQ(find(row, "length")->text(), QStringLiteral("162"));
    type(find(row, "thickness"), QStringLiteral("12,34"));
    EXPECT_DOUBLE_EQ(*first().thicknessCm, 1.234);
    // Unreadable text is replaced by the stored value when the unit changes.
    clear(find(row, "width"));
    type(find(row, "width"), QStringLiteral("x"));
    settings->setText(SettingsKeys::lengthUnit, QStringLiteral("cm"));
    settle();
    EXPECT_EQ(find(row, "thickness")->text(), QStringLiteral("1,23"));
    EXPECT_EQ(find(row, "width")->text(), QString());
    EXPECT_EQ(first().lengthCm, 16.2);
}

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
    EXPECT_EQ(store->packagings()[0].name, QStringLiteral("Erster!"));
    EXPECT_EQ(store->packagings()[1].name, QStringLiteral("Zweiter"));
    PackagingRow* kept = rows(p)[2];
    QTest::mouseClick(find<BrandButton>(rows(p)[0], "delete"), Qt::LeftButton);
    settle();
    ASSERT_EQ(store->packagings().size(), 1);
    EXPECT_EQ(store->packagings()[0].id, QStringLiteral("Y"));
    EXPECT_EQ(rows(p), QList<PackagingRow*>{kept});
}
