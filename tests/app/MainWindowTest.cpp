// SPDX-License-Identifier: GPL-3.0-or-later
// The real main window, offscreen, with the desktop services replaced: opening files,
// the contact list, the detail form, the field boxes, settings and start-up.
#include "AppSettings.h"
#include "DateTime.h"
#include "RegionalSettings.h"
#include "SettingsPaths.h"
#include "TestConfig.h"
#include "WindowTest.h"
#include "mainform_texts.h"
#include "mainform_widgets.h"
#include "vCard.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class MainWindow : public WindowTest
{
protected:
    void TearDown() override
    {
        WindowTest::TearDown();
        DateTime::setClock({});
    }

    bool allChecked() const
    {
        for (int i = 0; i < window->ContactList().count(); ++i) {
            if (!window->ContactList().isChecked(i))
                return false;
        }
        return true;
    }

    // Shows one contact built in memory as the only contact of the window.
    TvContact &showOnly()
    {
        window->vCard().vContacts().Clear();
        return *window->vCard().vContacts().Add();
    }
};

} // namespace

TEST_F(MainWindow, theAutomaticOpenDialogLoadsTheChosenFileSortedCheckedFirstShown)
{
    ui.answers = { fixture("four-contacts.vcf") };
    create().show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->ContactList().count() > 0; }, 5000));

    ASSERT_EQ(ui.shownDialogs.size(), 1);
    EXPECT_EQ(ui.shownDialogs.first().Filter,
        QStringLiteral(
            "vCard files and address lists|*.vcf;*.vcr;*.vcard;*.csv;*.tsv;*.txt;*.xlsx;*.ods;*.xls|"
            "vCard files|*.vcf;*.vcr;*.vcard|Address lists|*.csv;*.tsv;*.txt;*.xlsx;*.ods;*.xls|All files|*"));
    EXPECT_EQ(ui.shownDialogs.first().DefaultExt, QStringLiteral("vcf"));
    // Sorted ignoring case: "Bob Adams" and "bob Stone" sit together between A and Z.
    EXPECT_EQ(listedNames(), QStringList({ "Alice Archer", "Bob Adams", "bob Stone", "Zoe Quinn" }));
    EXPECT_TRUE(allChecked());
    EXPECT_EQ(named<QAbstractItemView>(*window, "lvContacts")->currentIndex().row(), 0);
    EXPECT_EQ(named<QLineEdit>(*window, "edFullName")->text(), QStringLiteral("Alice Archer"));
    EXPECT_EQ(named<QLineEdit>(*window, "edEmailWork")->text(), QStringLiteral("alice@work.example"));
    EXPECT_EQ(named<QLineEdit>(*window, "edBirthdate")->text(), QStringLiteral("4/12/1985"));
    EXPECT_EQ(named<QLineEdit>(*window, "edFilename")->text(), QDir::toNativeSeparators(fixture("four-contacts.vcf")));
    EXPECT_EQ(ui.busyDepth, 0);

    // The dialog shows by itself only once per run.
    window->hide();
    window->show();
    QTest::qWait(20);
    EXPECT_EQ(ui.shownDialogs.size(), 1);
}

TEST_F(MainWindow, selectingAnotherItemShowsThatContact)
{
    create().OpenVCFFile(fixture("four-contacts.vcf"));
    const int row = static_cast<int>(listedNames().indexOf(QStringLiteral("Zoe Quinn")));
    named<QAbstractItemView>(*window, "lvContacts")
        ->setCurrentIndex(named<QAbstractItemView>(*window, "lvContacts")->model()->index(row, 0));
    EXPECT_EQ(named<QLineEdit>(*window, "edFullName")->text(), QStringLiteral("Zoe Quinn"));
    EXPECT_EQ(named<QLineEdit>(*window, "edPhoneCell")->text(), QStringLiteral("+1 555 0199"));
    EXPECT_EQ(named<QLineEdit>(*window, "edEmailWork")->text(), QString()); // the previous contact's box is emptied
}

TEST_F(MainWindow, detailFormShowsTheItemTheExportTakesFallsBackOnUnclassifiedAndKeepsCellPhonesApart)
{
    create();
    struct Case
    {
        const char *label;
        std::function<void(TvContact &)> fill;
        const char *box; // its objectName
        const char *shown;
    };
    auto email = [](TvContact &c, const char *a, TvFieldType t) {
        TvEmail *e = c.EmailsRef().Add();
        e->EmailAddress = QString::fromLatin1(a);
        e->EmailType = t;
    };
    auto phone = [](TvContact &c, const char *n, TvFieldType t, TvPhoneTypes types = {}) {
        TvPhone *p = c.PhoneNumbersRef().Add();
        p->PhoneNumber = QString::fromLatin1(n);
        p->FieldType = t;
        p->PhoneType = types;
    };
    auto address = [](TvContact &c, const char *street, TvFieldType t) {
        TvAddress *a = c.AddressesRef().Add();
        a->Street = QString::fromLatin1(street);
        a->AddressType = t;
    };
    const Case cases[] = {
        { "first home e-mail, as exported",
            [&](TvContact &c) {
                email(c, "h1@x", ftHome);
                email(c, "h2@x", ftHome);
            },
            "edEmailHome", "h1@x" },
        { "home e-mail beats an earlier unclassified one",
            [&](TvContact &c) {
                email(c, "o@x", ftOther);
                email(c, "h@x", ftHome);
            },
            "edEmailHome", "h@x" },
        { "unclassified e-mail as home", [&](TvContact &c) { email(c, "o@x", ftOther); }, "edEmailHome", "o@x" },
        { "unclassified e-mail does not replace home",
            [&](TvContact &c) {
                email(c, "h@x", ftHome);
                email(c, "o@x", ftOther);
            },
            "edEmailHome", "h@x" },
        { "home cell phone only in the cell box", [&](TvContact &c) { phone(c, "555", ftHome, { ptCell }); },
            "edPhoneHome", "" },
        { "home cell phone in the cell box", [&](TvContact &c) { phone(c, "555", ftHome, { ptCell }); }, "edPhoneCell",
            "555" },
        { "first work phone",
            [&](TvContact &c) {
                phone(c, "w1", ftWork);
                phone(c, "w2", ftWork, { ptVoice });
            },
            "edPhoneWork", "w1" },
        { "unclassified phone only while home is empty",
            [&](TvContact &c) {
                phone(c, "o1", ftOther);
                phone(c, "o2", ftOther);
            },
            "edPhoneHome", "o1" },
        { "unclassified address as home", [&](TvContact &c) { address(c, "Other St", ftOther); }, "edStreetHome",
            "Other St" },
        { "home address beats a later unclassified one",
            [&](TvContact &c) {
                address(c, "Home St", ftHome);
                address(c, "Other St", ftOther);
            },
            "edStreetHome", "Home St" },
        { "first work address",
            [&](TvContact &c) {
                address(c, "W1", ftWork);
                address(c, "W2", ftWork);
            },
            "edStreetWork", "W1" },
        { "birthday before 1899-12-30 shows empty", [](TvContact &c) { c.SetBirthDay(-1); }, "edBirthdate", "" },
        { "birthday", [](TvContact &c) { c.SetBirthDay(DateTime::fromDate(QDate(2001, 2, 3))); }, "edBirthdate",
            "2/3/2001" },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.label);
        k.fill(showOnly());
        window->RefreshView();
        EXPECT_EQ(named<QLineEdit>(*window, k.box)->text(), QString::fromLatin1(k.shown));
    }
}

TEST_F(MainWindow, fieldBoxesChooseTheExportColumns)
{
    create();
    QStringList line;
    window->ContactToLine(line, nullptr);
    EXPECT_EQ(line.size(), 22);

    for (const TFieldChoiceInfo &info : FieldChoices()) {
        auto *box = window->findChild<QCheckBox *>(QLatin1String(info.checkBoxName));
        ASSERT_NE(box, nullptr) << info.checkBoxName;
        // The window's own words (sentence style, as check boxes are written), not the
        // column header's.
        EXPECT_EQ(box->text(), MainFormBuiltInTexts().text(MainText::fieldCaption(info.choice)));
        box->setChecked(info.choice == fcEmailWork || info.choice == fcHomeAddress);
    }
    window->ContactToLine(line, nullptr);
    EXPECT_EQ(line, QStringList({ "Work Email", "Home Street", "Home City", "Home PostCode", "Home Country" }));

    fieldCheck(*window, fcEmailWork)->setChecked(false);
    fieldCheck(*window, fcHomeAddress)->setChecked(false);
    window->ContactToLine(line, nullptr);
    EXPECT_TRUE(line.isEmpty());
}

TEST_F(MainWindow, controlsCarryTheirNames)
{
    create();
    for (const char *name :
        { "paTop", "edFilename", "CheckBox1", "btBrowse", "pcMain", "tsContacts", "lvContacts", "paRight", "rgOutput",
            "btSave", "tsSource", "meSource", "ckPhoto", "edZipWork", "edCountryHome", "edBirthdate" })
        EXPECT_NE(window->findChild<QWidget *>(QLatin1String(name)), nullptr) << name;
    EXPECT_TRUE(named<QCheckBox>(*window, "CheckBox1")->isChecked());
    EXPECT_EQ(named<TRadioGroup>(*window, "rgOutput")->ItemIndex(), 0);
    EXPECT_EQ(named<TRadioGroup>(*window, "rgOutput")->Count(), 5); // CSV, XLSX, XLS, Clipboard, vCard
    EXPECT_FALSE(named<QCheckBox>(*window, "ckPhoto")->isVisibleTo(window.get()));
    // No file yet: the program's name alone (the version is in About).
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Cardimex"));
}

TEST_F(MainWindow, clearBeforeLoadReplacesOrAdds)
{
    create().OpenVCFFile(fixture("four-contacts.vcf"));
    window->ContactList().setChecked(0, false);
    named<QCheckBox>(*window, "CheckBox1")->setChecked(false);
    window->OpenVCFFile(fixture("one-contact.vcf"));
    EXPECT_EQ(window->ContactList().count(), 5);
    EXPECT_TRUE(allChecked()); // a new load lists everything checked again

    named<QCheckBox>(*window, "CheckBox1")->setChecked(true);
    window->OpenVCFFile(fixture("one-contact.vcf"));
    EXPECT_EQ(listedNames(), QStringList { "Second File" });
    EXPECT_EQ(named<QLineEdit>(*window, "edFullName")->text(), QStringLiteral("Second File"));
}

TEST_F(MainWindow, aFileWithoutContactsEmptiesListAndDetailForm)
{
    create().OpenVCFFile(fixture("four-contacts.vcf"));
    ASSERT_FALSE(named<QLineEdit>(*window, "edFullName")->text().isEmpty());
    window->OpenVCFFile(fixture("no-contacts.vcf"));
    EXPECT_EQ(window->ContactList().count(), 0);
    EXPECT_EQ(named<QLineEdit>(*window, "edFullName")->text(), QString());
    EXPECT_EQ(named<QLineEdit>(*window, "edEmailWork")->text(), QString());
}

TEST_F(MainWindow, sourcePageShowsUtf8WithoutMarkAsUtf8)
{
    create().OpenVCFFile(fixture("utf8-no-bom.vcf"));
    named<QTabWidget>(*window, "pcMain")->setCurrentWidget(named<QWidget>(*window, "tsSource"));
    EXPECT_TRUE(
        named<QPlainTextEdit>(*window, "meSource")->toPlainText().contains(QStringLiteral("J\u00fcrgen M\u00fcller")))
        << named<QPlainTextEdit>(*window, "meSource")->toPlainText().toStdString();
}

TEST_F(MainWindow, aFileThatCannotBeOpenedIsReportedAndKeepsTheContacts)
{
    create().OpenVCFFile(fixture("four-contacts.vcf"));
    ui.answers = { fixture("does-not-exist.vcf") };
    named<QPushButton>(*window, "btBrowse")->click();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages.first().contains(QStringLiteral("does-not-exist.vcf")))
        << ui.messages.first().toStdString();
    EXPECT_EQ(window->ContactList().count(), 4);
    EXPECT_EQ(ui.busyDepth, 0);
}

TEST_F(MainWindow, settingsWrittenAtCloseAreReadAtTheNextStart)
{
    DateTime::setClock([] { return QDateTime(QDate(2024, 3, 1), QTime(18, 30)); });
    create();
    EXPECT_EQ(window->Storage().ReadString(QStringLiteral("installed")), QStringLiteral("45352"));
    QTemporaryDir work;
    const QString saved = work.filePath(QStringLiteral("out.csv"));
    QFile(saved).open(QIODevice::WriteOnly);
    window->OpenFromCommandLine({ fixture("four-contacts.vcf") });
    window->SaveDialog1.FileName = saved;
    window->show();
    window->setGeometry(40, 50, 700, 560);
    QTest::qWait(10);
    window->close();

    TAppSettings ini(SettingsPaths::iniFilePath());
    EXPECT_EQ(ini.ReadString(QStringLiteral("loadpath")), QDir::toNativeSeparators(fixture("four-contacts.vcf")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("savepath")), saved);
    EXPECT_FALSE(ini.ReadString(QStringLiteral("fmMain\\NormPos")).isEmpty());

    DateTime::setClock([] { return QDateTime(QDate(2024, 5, 1), QTime(9, 0)); });
    create();
    EXPECT_EQ(window->Storage().ReadString(QStringLiteral("installed")), QStringLiteral("45352")); // once only
    EXPECT_EQ(window->OpenDialog1.InitialDir, QDir::toNativeSeparators(QStringLiteral(CARDIMEX_FIXTURES_DIR "/app")));
    EXPECT_EQ(window->OpenDialog1.FileName, QStringLiteral("four-contacts.vcf"));
    EXPECT_EQ(window->SaveDialog1.FileName, QStringLiteral("out.csv"));
    window->show();
    EXPECT_EQ(window->size(), QSize(700, 560));
}

TEST_F(MainWindow, aCancelledRunStoresTheBareNameAndTheNextStartLeavesTheDialogUnseeded)
{
    {
        TAppSettings ini(SettingsPaths::iniFilePath());
        ini.WriteString(QStringLiteral("loadpath"), fixture("four-contacts.vcf"));
    }
    create().close();
    EXPECT_EQ(TAppSettings(SettingsPaths::iniFilePath()).ReadString(QStringLiteral("loadpath")),
        QStringLiteral("four-contacts.vcf"));
    create();
    EXPECT_EQ(window->OpenDialog1.InitialDir, QString());
    EXPECT_EQ(window->OpenDialog1.FileName, QString());
}

TEST_F(MainWindow, oneFileArgumentOpensItInsteadOfTheDialog)
{
    create().OpenFromCommandLine({ fixture("one-contact.vcf") });
    window->show();
    QTest::qWait(20);
    EXPECT_TRUE(ui.shownDialogs.isEmpty());
    EXPECT_EQ(listedNames(), QStringList { "Second File" });
}

TEST_F(MainWindow, argumentsThatOpenNothingLeaveTheAutomaticDialog)
{
    const QStringList cases[] = { {}, { fixture("missing.vcf") }, { QStringLiteral("notes"), QStringLiteral("x") } };
    for (const QStringList &arguments : cases) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        ui.shownDialogs.clear();
        create().OpenFromCommandLine(arguments);
        window->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return ui.shownDialogs.size() == 1; }, 2000));
        EXPECT_EQ(window->ContactList().count(), 0);
    }
}

TEST_F(MainWindow, theAutomaticOpenDialogComesOverTheWindowOnceItShowsOnTheScreen)
{
    create().show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui.shownDialogs.isEmpty(); }, 5000));
    ASSERT_EQ(ui.dialogOwners.size(), 1);
    EXPECT_EQ(ui.dialogOwners.first(), window.get());
    EXPECT_TRUE(ui.ownerExposed.first());
}
