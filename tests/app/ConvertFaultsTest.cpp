// SPDX-License-Identifier: GPL-3.0-or-later
// The window's Convert command where it meets the loaded files and the converter: the
// progress bar, the XLS row limit, the path box, files that hold no card or end inside
// one, the CSV encoding of each layout, and the same bytes as cardimex-convert writes
// from the same choices. Widgets are found by their object names.
#include "AppSettings.h"
#include "CodePage.h"
#include "FakeUiServices.h"
#include "Layout.h"
#include "ProgramRun.h"
#include "RegionalSettings.h"
#include "TestConfig.h"
#include "WindowChildren.h"
#include "mainform.h"
#include "mainform_contactlist.h"
#include "mainform_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The values are item indexes of the rgOutput radio group: convert() hands them to SetItemIndex,
// and the row limit test compares ItemIndex with XlsxOutput. Their order has to stay the order of
// the group's items.
enum { CsvOutput, XlsxOutput, XlsOutput, ClipboardOutput, VCardOutput };

const QString Fixtures = QStringLiteral(CARDIMEX_FIXTURES_DIR "/convert/");
const QString TwoPeople = Fixtures + u"two-people-3.0.vcf"_qs;

// Each test starts with a new window that has two people loaded, its own settings folder and a
// fixed code page, time stamp and regional settings. The ui member stands in for the user: tests
// queue answers in it and read back the dialogs, messages and questions it recorded. It is
// declared before m_window, so it is there before the window and outlives it.
class ConvertFaultsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(u"config"_qs).toLocal8Bit());
        m_savedCodePage = qgetenv("CARDIMEX_CODEPAGE");
        qputenv("CARDIMEX_CODEPAGE", "1252");
        m_savedEpoch = qgetenv("SOURCE_DATE_EPOCH");
        qputenv("SOURCE_DATE_EPOCH", "1700000000"); // the workbooks' time stamp, here and in the converter
        // Comes after the variable is changed, as the same call in TearDown comes after the old
        // value is put back.
        CodePage::reset();
        // What the converter gets from the C locale it runs in below.
        RegionalSettings::set(TFormatSettings::fromLocale(QLocale::c()));
        // Built last, so that the environment and the regional settings are already in place when
        // the constructor runs.
        m_window = std::make_unique<TfmCardimex>();
        // OpenFiles returns the number of files opened, not of contacts: this file gives 1, though
        // two contacts are then in the list.
        ASSERT_EQ(m_window->OpenFiles({ TwoPeople }), 1);
        // Start the records afresh, so that a test can expect exact sizes, such as one message,
        // without counting what the setup caused.
        ui.shownDialogs.clear();
        ui.messages.clear();
    }
    void TearDown() override
    {
        // The window goes while the test's environment still stands, so that whatever it does on
        // closing does not meet the restored values.
        m_window.reset();
        qputenv("XDG_CONFIG_HOME", m_savedConfigHome);
        qputenv("CARDIMEX_CODEPAGE", m_savedCodePage);
        // qgetenv gives a null array for a variable that was not set, which is different from one
        // set to nothing. Here the first case is restored by removing the variable.
        if (m_savedEpoch.isNull())
            qunsetenv("SOURCE_DATE_EPOCH");
        else
            qputenv("SOURCE_DATE_EPOCH", m_savedEpoch);
        CodePage::reset();
        RegionalSettings::reload();
    }

    // ASSERT cannot be used in a function that returns a value, so a missing widget is recorded as
    // a failure and null still comes back. The ASSERT_TRUE on the result in the tests is what
    // stops them before the pointer is used.
    template <typename T> T *find(const char *name) const
    {
        T *widget = m_window->findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    static void choose(QComboBox *box, int index)
    {
        box->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand to run what a real choice would.
        emit box->activated(index);
    }
    void convert(int output, const QString &target = QString())
    {
        named<TRadioGroup>(*m_window, "rgOutput")->SetItemIndex(output);
        // Tests for null, not empty: with no target given, ui.answers stays as it was, which suits
        // the clipboard and tests that only look at the dialog's proposals.
        if (!target.isNull())
            ui.answers = QStringList { target };
        m_window->btSaveClick();
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    static QByteArray readFile(const QString &fileName)
    {
        QFile file(fileName);
        // The placeholder makes a comparison with real contents fail legibly. Two missing files
        // would compare equal, though, so tests that compare two outputs first check that the
        // window's file exists.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        // WriteOnly truncates, so writing the same name again replaces the file. The file is
        // closed on return, before the caller can open the path.
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }
    // The converter run as a user would, in the C locale with the test's code page.
    ProgramRun convertWithTheConverter(const QStringList &arguments) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"LC_ALL"_qs, u"C.UTF-8"_qs);
        environment.insert(u"LANG"_qs, u"C.UTF-8"_qs);
        environment.insert(u"CARDIMEX_CODEPAGE"_qs, u"1252"_qs);
        environment.insert(u"SOURCE_DATE_EPOCH"_qs, u"1700000000"_qs);
        // Not the window's folder, which is "config" below this one: the choices must reach the
        // converter through its arguments, not through settings the window saved.
        environment.insert(u"XDG_CONFIG_HOME"_qs, m_dir.path());
        process.setProcessEnvironment(environment);
        return runToEnd(process, QStringLiteral(CARDIMEX_BINARY_DIR "/cli/cardimex-convert"), arguments);
    }

    FakeUiServices ui;
    QTemporaryDir m_dir;
    QByteArray m_savedConfigHome;
    QByteArray m_savedCodePage;
    QByteArray m_savedEpoch;
    std::unique_ptr<TfmCardimex> m_window;
};

TEST_F(ConvertFaultsTest, theProgressBarEndsAndGoesAfterAConversion)
{
    auto *bar = find<QProgressBar>("pbProgress");
    ASSERT_TRUE(bar);
    m_window->show();
    for (int output : { XlsxOutput, XlsOutput, CsvOutput, VCardOutput }) {
        convert(output, path(QStringLiteral("out%1").arg(output)));
        // isHidden reads the bar's own state. isVisible would also be false merely because a
        // parent was not shown.
        EXPECT_TRUE(bar->isHidden()) << output;
        // Catches a bar that was hidden before it had run to its end.
        EXPECT_EQ(bar->value(), bar->maximum()) << output;
    }
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'|').toStdString();
}

// More contacts than an XLS sheet holds: asked before the dialog, with XLSX offered.
TEST_F(ConvertFaultsTest, theXlsRowLimitIsCheckedBeforeTheSaveDialog)
{
    QByteArray cards;
    // An XLS sheet has 65,536 rows. The limit named in the question is one less, 65,535 contacts,
    // so 65,536 is the smallest number that goes over it.
    for (int i = 0; i < 65536; ++i)
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:P" + QByteArray::number(i) + "\r\nEND:VCARD\r\n";
    ASSERT_EQ(m_window->OpenFiles({ writeFile(u"many.vcf"_qs, cards) }), 1);
    ASSERT_EQ(m_window->ContactList().checkedCount(), 65536);

    // Answers are button indexes: 0 is the first button, checked below to be "Save as XLSX", and 1
    // is Cancel.
    ui.askAnswers = { 1 }; // Cancel
    convert(XlsOutput, path(u"never.xls"_qs));
    ASSERT_EQ(ui.questions.size(), 1);
    // Both forms pass, as the thousands separator depends on the regional settings.
    EXPECT_TRUE(ui.questions.first().contains(u"65,535"_qs) || ui.questions.first().contains(u"65535"_qs))
        << ui.questions.first().toStdString();
    EXPECT_EQ(ui.questionButtons.last().first(), u"Save as XLSX"_qs);
    EXPECT_TRUE(ui.shownDialogs.isEmpty()) << "no dialog for a file that cannot be written";
    EXPECT_FALSE(QFile::exists(path(u"never.xls"_qs)));

    ui.askAnswers = { 0 }; // Save as XLSX
    const QString target = path(u"many.xlsx"_qs);
    convert(XlsOutput, target);
    // One dialog in all: the cancelled attempt above added none.
    ASSERT_EQ(ui.shownDialogs.size(), 1);
    EXPECT_TRUE(ui.shownDialogs.first().FileName.endsWith(u".xlsx"_qs));
    // convert() had set the group to XLS, so XLSX here shows that accepting the offer moves the
    // selection too.
    EXPECT_EQ(named<TRadioGroup>(*m_window, "rgOutput")->ItemIndex(), XlsxOutput);
    // An XLSX workbook is a ZIP archive and begins with this signature; an XLS file does not.
    EXPECT_TRUE(readFile(target).startsWith("PK\x03\x04"));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'|').toStdString();
}

// Enter opens the typed path; the output's name comes from what is loaded.
TEST_F(ConvertFaultsTest, enterInThePathBoxOpensThatPath)
{
    auto *box = find<QLineEdit>("edFilename");
    ASSERT_TRUE(box);
    const QString other = Fixtures + u"one-person-2.1.vcf"_qs;
    box->setText(QDir::toNativeSeparators(other));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(m_window->ContactList().count(), 1);
    // The box was given native separators, but the list is expected to hold the path with forward
    // slashes.
    EXPECT_EQ(m_window->RecentFiles().value(0), other);

    box->setText(u"/nowhere/typed.vcf"_qs);
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages.first().contains(u"does not exist"_qs)) << ui.messages.first().toStdString();
    EXPECT_EQ(m_window->ContactList().count(), 1) << "nothing changed";
    // The box still holds the path that failed. The folder and name proposed below must come from
    // the file that is loaded instead.
    convert(CsvOutput);
    ASSERT_EQ(ui.shownDialogs.size(), 1);
    EXPECT_EQ(ui.shownDialogs.first().InitialDir, Fixtures);
    EXPECT_EQ(ui.shownDialogs.first().FileName, u"one-person-2.1.csv"_qs);
}

// A vCard name on a file with no card changes nothing, says why and is not remembered.
TEST_F(ConvertFaultsTest, aVcfWithNoCardChangesNothing)
{
    const QString table = Fixtures + u"table-named-vcf.vcf"_qs;
    const QString empty = Fixtures + u"empty.vcf"_qs;
    // The length is given because the data holds zero bytes: without it the array would end at the
    // first one, after 8 of the 16 bytes.
    const QString binary = writeFile(u"picture.vcf"_qs, QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    for (const QString &file : { table, empty, binary }) {
        ui.messages.clear();
        EXPECT_EQ(m_window->OpenFiles({ file }), 0);
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_EQ(ui.messages.first(),
            QStringLiteral("No contact found in \"%1\". Nothing was opened.").arg(QDir::toNativeSeparators(file)));
        EXPECT_EQ(m_window->ContactList().count(), 2) << "the loaded list stays";
        EXPECT_FALSE(m_window->RecentFiles().contains(file));
    }
}

TEST_F(ConvertFaultsTest, aFileEndingInsideACardOpensWithANote)
{
    const QString cut = writeFile(u"cut.vcf"_qs,
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ben\r\nTEL:555\r\n");
    EXPECT_EQ(m_window->OpenFiles({ cut }), 1);
    ASSERT_EQ(ui.messages.size(), 1);
    const QString note = ui.messages.first();
    EXPECT_TRUE(note.contains(QDir::toNativeSeparators(cut))) << note.toStdString();
    EXPECT_TRUE(note.contains(u"line 5"_qs)) << note.toStdString();
    // Only Ann is certain. Whether the unfinished card is kept as a contact is left open here.
    EXPECT_GE(m_window->ContactList().count(), 1);

    ui.messages.clear();
    EXPECT_EQ(m_window->OpenFiles({ TwoPeople }), 1);
    EXPECT_TRUE(ui.messages.isEmpty()) << "a whole file opens without a note";
}

// The look through a file goes a few megabytes at a time: a marker across two of them is
// found, with its line.
TEST_F(ConvertFaultsTest, aCardCutShortIsFoundAcrossTheReadsChunks)
{
    // 8,388,608 bytes. The offsets below count back from here, so a boundary between two reads has
    // to fall at this size, or no marker is split.
    constexpr qsizetype chunk = 8 << 20;
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Someone\r\nEND:VCARD\r\n"; // 4 lines
    // "BEGIN:VCARD" is 11 bytes, 13 with its line end. So 3 and 8 split the word, 11 parts it from
    // its line end, 12 falls between CR and LF, and 16 and 20 fall in the VERSION line after it.
    for (qsizetype before : { 3, 8, 11, 12, 16, 20 }) { // where the cut card begins, before the chunk's end
        QByteArray bytes;
        qint64 lines = 0;
        // A card is 49 bytes, so the loop stops with 65 to 113 bytes left. Less the 7 for the rest
        // of the NOTE line, the fill is 58 to 106 bytes and cannot be negative.
        while (bytes.size() + card.size() < chunk - before - 64) {
            bytes += card;
            lines += 4;
        }
        const qsizetype fill = chunk - before - bytes.size() - 7; // "NOTE:" and CR LF around the fill
        bytes += "NOTE:" + QByteArray(fill, 'x') + "\r\n";
        lines += 1;
        ASSERT_EQ(bytes.size(), chunk - before);
        bytes += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cut\r\n";
        const QString file = writeFile(u"big.vcf"_qs, bytes);
        qint64 openLine = 0;
        EXPECT_TRUE(TfmCardimex::NoCardReason(file, &openLine).isEmpty());
        // Lines count from 1, so the cut card's BEGIN is the line after those already written.
        EXPECT_EQ(openLine, lines + 1) << before << " bytes before the chunk's end";
        bytes += "END:VCARD\r\n";
        writeFile(u"big.vcf"_qs, bytes);
        // Set to a value other than the expected 0, so that the call itself has to write the 0.
        openLine = -1;
        EXPECT_TRUE(TfmCardimex::NoCardReason(file, &openLine).isEmpty());
        EXPECT_EQ(openLine, 0) << "every card ends";
    }
}

// Each layout has its CSV encoding: its own default as the converter's, or the one chosen
// for it, kept in the settings.
TEST_F(ConvertFaultsTest, theCsvEncodingFollowsTheLayoutAndIsKeptPerLayout)
{
    auto *layout = find<QComboBox>("cbLayout");
    auto *encoding = find<QComboBox>("cbEncoding");
    ASSERT_TRUE(layout && encoding);
    // A layout's place in Layouts() is also its row in the layout box.
    const int google = int(Layouts().indexOf(TLayout::Google));
    const int outlook = int(Layouts().indexOf(TLayout::Outlook));
    const int cardimex = int(Layouts().indexOf(TLayout::Cardimex));
    EXPECT_EQ(encoding->currentIndex(), 0) << "the legacy code page (CARDIMEX_CODEPAGE)";
    choose(layout, google);
    EXPECT_EQ(encoding->currentIndex(), 2) << "UTF-8";
    choose(layout, outlook);
    EXPECT_EQ(encoding->currentIndex(), 1) << "UTF-8 with a byte-order mark";
    choose(encoding, 2);
    choose(layout, cardimex);
    EXPECT_EQ(encoding->currentIndex(), 0);
    choose(encoding, 1);
    // Going back to Outlook after choosing 1 for another layout shows that the two choices do not
    // overwrite each other.
    choose(layout, outlook);
    EXPECT_EQ(encoding->currentIndex(), 2) << "Outlook's own choice";

    // The new window is built before the assignment destroys the old one. The old boxes go with
    // it, so both pointers have to be looked up again.
    m_window = std::make_unique<TfmCardimex>();
    layout = find<QComboBox>("cbLayout");
    encoding = find<QComboBox>("cbEncoding");
    EXPECT_EQ(layout->currentIndex(), outlook);
    EXPECT_EQ(encoding->currentIndex(), 2);
    choose(layout, cardimex);
    EXPECT_EQ(encoding->currentIndex(), 1);
    choose(layout, google);
    EXPECT_EQ(encoding->currentIndex(), 2) << "never chosen: Google's default";
}

// A failing write names the file once, under the window's sentence.
TEST_F(ConvertFaultsTest, aFailedWriteNamesTheFileOnce)
{
    // The folder is not created, so each of these outputs fails on opening the file. The clipboard
    // is left out because it writes none.
    const QString target = path(u"missing-folder/out.xlsx"_qs);
    for (int output : { CsvOutput, XlsxOutput, XlsOutput, VCardOutput }) {
        ui.messages.clear();
        convert(output, target);
        ASSERT_EQ(ui.messages.size(), 1);
        const QString message = ui.messages.first();
        const QStringList lines = message.split(u'\n');
        ASSERT_EQ(lines.size(), 2) << message.toStdString();
        EXPECT_EQ(lines.at(0), u"Cannot write to this file. Please try another file name or folder"_qs);
        EXPECT_TRUE(lines.at(1).startsWith(u"\""_qs + target + u"\": "_qs)) << message.toStdString();
        EXPECT_EQ(message.count(target), 1) << message.toStdString();
        EXPECT_FALSE(message.contains(u"Cannot save"_qs)) << message.toStdString();
    }
}

// The window and the converter make the same file from the same choices.
TEST_F(ConvertFaultsTest, theWindowAndTheConverterWriteTheSameBytes)
{
    const QString converter = QStringLiteral(CARDIMEX_BINARY_DIR "/cli/cardimex-convert");
    if (!QFile::exists(converter))
        GTEST_SKIP() << "cardimex-convert is not built: " << converter.toStdString();
    ASSERT_EQ(m_window->OpenFiles({ Fixtures + u"several-items.vcf"_qs }), 1);
    auto *layoutBox = find<QComboBox>("cbLayout");
    auto *encodingBox = find<QComboBox>("cbEncoding");
    auto *versionBox = find<QComboBox>("cbVCardVersion");
    // In the order of the encoding box's rows, so that Output::encoding serves both as the row to
    // choose and as the index of the name shown on failure.
    const char *const encodings[] = { "legacy", "utf-8-bom", "utf-8" };
    int n = 0;
    for (TLayout layout : Layouts()) {
        choose(layoutBox, int(Layouts().indexOf(layout)));
        const QStringList layoutArguments { u"--layout"_qs, LayoutName(layout) };
        struct Output
        {
            int output;
            QString extension;
            QStringList arguments;
            int encoding; // -1: none
        };
        const QList<Output> outputs = {
            { CsvOutput, u".csv"_qs, { u"--encoding"_qs, u"legacy"_qs }, 0 },
            { CsvOutput, u".csv"_qs, { u"--encoding"_qs, u"utf-8-bom"_qs }, 1 },
            { CsvOutput, u".csv"_qs, { u"--encoding"_qs, u"utf-8"_qs }, 2 }, { XlsxOutput, u".xlsx"_qs, {}, -1 },
            { XlsOutput, u".xls"_qs, {}, -1 },
            { XlsxOutput, u".txt"_qs, {}, -1 }, // a typed .txt name: tab-separated text
        };
        for (const Output &o : outputs) {
            // The box is left alone for outputs that take no encoding.
            if (o.encoding >= 0)
                choose(encodingBox, o.encoding);
            const QString name = QStringLiteral("w%1%2").arg(n).arg(o.extension);
            // n moves on here, after the window's name was made, so a pair shares its number:
            // w0.csv and c0.csv, then w1.csv and c1.csv. It is not reset for the next layout,
            // which starts at 6, so files do not overwrite each other.
            const QString theirs = path(QStringLiteral("c%1%2").arg(n++).arg(o.extension));
            convert(o.output, path(name));
            const ProgramRun run = convertWithTheConverter(
                QStringList { Fixtures + u"several-items.vcf"_qs, u"-o"_qs, theirs } + layoutArguments + o.arguments);
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            ASSERT_TRUE(QFile::exists(path(name))) << ui.messages.join(u'|').toStdString();
            EXPECT_EQ(readFile(path(name)), readFile(theirs))
                << LayoutName(layout).toStdString() << " " << o.extension.toStdString() << " "
                << (o.encoding >= 0 ? encodings[o.encoding] : "");
        }
        // The clipboard's text is the UTF-8 CSV's.
        convert(ClipboardOutput);
        // With "-" as the output the converter writes to standard output, which is read from
        // run.out.
        const ProgramRun run = convertWithTheConverter(
            QStringList { Fixtures + u"several-items.vcf"_qs, u"-o"_qs, u"-"_qs, u"--encoding"_qs, u"utf-8"_qs }
            + layoutArguments);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // Without this, two empty texts would pass as equal.
        EXPECT_FALSE(run.out.isEmpty());
        EXPECT_EQ(ui.clipboard.toUtf8(), run.out) << LayoutName(layout).toStdString();
    }
    const char *const versionNames[] = { "2.1", "3.0", "4.0" };
    for (int v = 0; v < 3; ++v) {
        // The row in the version box and the index in versionNames are the same number, so both
        // lists must keep one order.
        choose(versionBox, v);
        const QString mine = path(QStringLiteral("w%1.vcf").arg(v));
        const QString theirs = path(QStringLiteral("c%1.vcf").arg(v));
        convert(VCardOutput, mine);
        const ProgramRun run = convertWithTheConverter({ Fixtures + u"several-items.vcf"_qs, u"-o"_qs, theirs,
            u"--vcard-version"_qs, QLatin1String(versionNames[v]) });
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        ASSERT_TRUE(QFile::exists(mine));
        EXPECT_EQ(readFile(mine), readFile(theirs)) << versionNames[v];
    }
    // Outlook's fixed columns cannot hold every item: that is all that is said.
    for (const QString &message : std::as_const(ui.messages))
        EXPECT_TRUE(message.contains(u"no column in the Outlook columns"_qs)) << message.toStdString();
}

} // namespace
