// SPDX-License-Identifier: GPL-3.0-or-later
// The window in the user's language with the shipped language files: started in German
// from the settings file, switched to Russian and back to English in the Language menu
// (at once, stored, and kept over a restart), its messages and Qt's own texts following.
#include "AboutForm.h"
#include "AppSettings.h"
#include "LanguageFile.h"
#include "PhotoView.h"
#include "ProgramLanguage.h"
#include "SettingsPaths.h"
#include "WindowTest.h"
#include "mainform_texts.h"
#include "mainform_widgets.h"
#include "translator.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <functional>

namespace {

const QString s_shippedFolder = QStringLiteral(CARDIMEX_SOURCE_DIR "/localization/lng/");

// The text of one key in a shipped file's section, as the file gives it.
QString shippedText(const QString &language, const QString &section, quint16 key)
{
    QFile file(s_shippedFolder + language + QStringLiteral(".lng"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<no file %1>").arg(file.fileName());
    const TLanguageFileContent content = LanguageFile::parse(LanguageFile::linesFromBytes(file.readAll()));
    QString value = QStringLiteral("<no key %1>").arg(key);
    if (const QStringList *entries = LanguageFile::findSection(content, section)) {
        for (const QString &line : *entries) {
            const TLanguageEntry entry = LanguageFile::parseEntry(line);
            if (entry.key == key)
                value = entry.value;
        }
    }
    return value;
}

// One text the window shows and the key it comes from.
struct ShownText
{
    const char *what;
    quint16 key;
    std::function<QString(TfmCardimex &)> read;
};

QString menuTitle(TfmCardimex &w, const char *name)
{
    QMenu *menu = w.findChild<QMenu *>(QLatin1String(name));
    return menu ? menu->title() : QStringLiteral("<no menu>");
}

QString actionText(TfmCardimex &w, const char *name)
{
    QAction *action = w.findChild<QAction *>(QLatin1String(name));
    return action ? action->text() : QStringLiteral("<no action>");
}

// The tab title of a page of pcMain, found by the page's name.
QString pageTitle(TfmCardimex &w, const char *page)
{
    auto *pages = named<QTabWidget>(w, "pcMain");
    const int index = pages->indexOf(named<QWidget>(w, page));
    return index < 0 ? QStringLiteral("<no page>") : pages->tabText(index);
}

// The first label of the home address group: "Street".
QString streetLabel(TfmCardimex &w)
{
    auto *group = w.findChild<QGroupBox *>(QStringLiteral("grHomeAddress"));
    const QList<QLabel *> labels = group ? group->findChildren<QLabel *>() : QList<QLabel *>();
    return labels.isEmpty() ? QStringLiteral("<no label>") : labels.first()->text();
}

const std::vector<ShownText> &shownTexts()
{
    using namespace MainText;
    static const std::vector<ShownText> texts {
        { "File menu", File, [](TfmCardimex &w) { return menuTitle(w, "File1"); } },
        { "Edit menu", Edit, [](TfmCardimex &w) { return menuTitle(w, "Edit1"); } },
        { "Language menu", Language, [](TfmCardimex &w) { return menuTitle(w, "Language1"); } },
        { "Help menu", Help, [](TfmCardimex &w) { return menuTitle(w, "Help1"); } },
        { "Open command", Open, [](TfmCardimex &w) { return actionText(w, "Open1"); } },
        { "Check All (context menu too)", CheckAll, [](TfmCardimex &w) { return actionText(w, "CheckAll1"); } },
        { "Revert command", RevertContact, [](TfmCardimex &w) { return actionText(w, "Revert1"); } },
        { "Clear before load", ClearBeforeLoad,
            [](TfmCardimex &w) { return named<QCheckBox>(w, "CheckBox1")->text(); } },
        { "Browse button", Browse, [](TfmCardimex &w) { return named<QPushButton>(w, "btBrowse")->text(); } },
        { "Contact page", ContactsPage, [](TfmCardimex &w) { return pageTitle(w, "tsContacts"); } },
        { "All Properties page", AllPropertiesPage, [](TfmCardimex &w) { return pageTitle(w, "tsProperties"); } },
        { "Preview page", PreviewPage, [](TfmCardimex &w) { return pageTitle(w, "tsPreview"); } },
        { "Source page", SourcePage, [](TfmCardimex &w) { return pageTitle(w, "tsSource"); } },
        { "filter hint", FilterPlaceholder,
            [](TfmCardimex &w) { return named<QLineEdit>(w, "edFilter")->placeholderText(); } },
        { "Full Name box", fieldCaption(fcFullName), [](TfmCardimex &w) { return fieldCheck(w, fcFullName)->text(); } },
        { "Home Address group", fieldCaption(fcHomeAddress),
            [](TfmCardimex &w) { return fieldCheck(w, fcHomeAddress)->text(); } },
        { "Street label", Street, streetLabel },
        { "Revert button", RevertChanges, [](TfmCardimex &w) { return named<QPushButton>(w, "btRevert")->text(); } },
        { "Output group", Output, [](TfmCardimex &w) { return named<TRadioGroup>(w, "rgOutput")->title(); } },
        { "Convert button", ConvertButton, [](TfmCardimex &w) { return named<QPushButton>(w, "btSave")->text(); } },
    };
    return texts;
}

class WindowLanguage : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        m_language = Translator().Language();
        m_paths = Translator().PathList();
        Translator().PathList() = { s_shippedFolder };
        Translator().SetLanguage(ProgramLanguage::english());
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        Translator().PathList() = m_paths;
        Translator().SetLanguage(m_language);
        ProgramLanguage::apply(ProgramLanguage::english());
        QLocale::setDefault(QLocale::c());
    }

    static QString storedLanguage()
    {
        return TAppSettings(SettingsPaths::iniFilePath()).ReadString(QStringLiteral("language"));
    }
    static void storeLanguage(const QString &language)
    {
        TAppSettings settings(SettingsPaths::iniFilePath());
        settings.WriteString(QStringLiteral("language"), language);
        settings.Flush();
    }

    QAction *languageAction(const QString &caption) const
    {
        for (QAction *action : named<QMenu>(*window, "Language1")->actions()) {
            if (QString(action->text()).remove(u'&') == caption)
                return action;
        }
        return nullptr;
    }
    QStringList checkedLanguages() const
    {
        QStringList checked;
        for (QAction *action : named<QMenu>(*window, "Language1")->actions()) {
            if (action->isChecked())
                checked.append(QString(action->text()).remove(u'&'));
        }
        return checked;
    }

    // Every text of the table shows the language file's text for its key, not the English one.
    void expectShownIn(const QString &language)
    {
        for (const ShownText &text : shownTexts()) {
            const QString expected = shippedText(language, QStringLiteral("TfmCardimex"), text.key);
            EXPECT_NE(expected, MainFormBuiltInTexts().builtIn(text.key))
                << text.what << " is English in " << language.toStdString();
            EXPECT_EQ(text.read(*window), expected) << text.what << " in " << language.toStdString();
        }
    }
    void expectShownInEnglish()
    {
        for (const ShownText &text : shownTexts())
            EXPECT_EQ(text.read(*window), MainFormBuiltInTexts().builtIn(text.key)) << text.what;
    }

private:
    QString m_language;
    QStringList m_paths;
};

TEST_F(WindowLanguage, languageMenuListsEnglishAndEachShippedLanguageInItsOwnWords)
{
    create();
    QStringList captions;
    QStringList names;
    for (QAction *action : named<QMenu>(*window, "Language1")->actions()) {
        // Each with an Alt key letter.
        EXPECT_TRUE(action->text().contains(u'&')) << action->text().toStdString();
        captions.append(QString(action->text()).remove(u'&'));
        names.append(action->data().toString());
        EXPECT_TRUE(action->isCheckable());
    }
    EXPECT_EQ(captions,
        QStringList(
            { "English", "Deutsch", "Español", "Français", "Italiano", "Polski", "Português (Brasil)", "Русский" }));
    EXPECT_EQ(names, QStringList({ "default", "de", "es", "fr", "it", "pl", "pt-br", "ru" }));
    EXPECT_EQ(checkedLanguages(), QStringList({ "English" }));
    // Before Help, as the menu bar's second last menu.
    const QList<QAction *> menus = window->menuBar()->actions();
    ASSERT_GE(menus.size(), 2);
    EXPECT_EQ(menus.at(menus.size() - 2)->menu(), named<QMenu>(*window, "Language1"));
}

TEST_F(WindowLanguage, startsInTheStoredLanguageAndSwitchesAtOnceInTheMenu)
{
    storeLanguage(QStringLiteral("de"));
    create();
    {
        SCOPED_TRACE("started in German");
        expectShownIn(QStringLiteral("de"));
        EXPECT_EQ(checkedLanguages(), QStringList({ "Deutsch" }));
    }

    QAction *russian = languageAction(QStringLiteral("Русский"));
    ASSERT_TRUE(russian);
    russian->trigger();
    {
        SCOPED_TRACE("switched to Russian");
        expectShownIn(QStringLiteral("ru"));
        EXPECT_EQ(checkedLanguages(), QStringList({ "Русский" }));
        EXPECT_EQ(storedLanguage(), QStringLiteral("ru"));
        EXPECT_EQ(QLocale().language(), QLocale::Russian);
        // Qt's own buttons and dialogs too.
        EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    }

    window.reset();
    create();
    {
        SCOPED_TRACE("restarted");
        expectShownIn(QStringLiteral("ru"));
        EXPECT_EQ(checkedLanguages(), QStringList({ "Русский" }));
    }

    QAction *english = languageAction(QStringLiteral("English"));
    ASSERT_TRUE(english);
    english->trigger();
    {
        SCOPED_TRACE("back to English");
        expectShownInEnglish();
        EXPECT_EQ(checkedLanguages(), QStringList({ "English" }));
        EXPECT_EQ(storedLanguage(), QStringLiteral("default"));
        EXPECT_EQ(QLocale().language(), QLocale::English);
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    }
}

TEST_F(WindowLanguage, everyOpenWindowFollowsTheChoice)
{
    create();
    TfmCardimex second;
    languageAction(QStringLiteral("Deutsch"))->trigger();

    EXPECT_EQ(
        menuTitle(second, "File1"), shippedText(QStringLiteral("de"), QStringLiteral("TfmCardimex"), MainText::File));
    EXPECT_EQ(named<QPushButton>(second, "btSave")->text(),
        shippedText(QStringLiteral("de"), QStringLiteral("TfmCardimex"), MainText::ConvertButton));
}

TEST_F(WindowLanguage, messagesShowInTheChosenLanguage)
{
    create();
    languageAction(QStringLiteral("Русский"))->trigger();
    const QString missing = QDir::temp().absoluteFilePath(QStringLiteral("cardimex-no-such-file.vcf"));

    window->OpenFiles({ missing });

    ASSERT_EQ(ui.messages.size(), 1);
    QString expected = shippedText(QStringLiteral("ru"), QStringLiteral("TProgramMessages"), 20104);
    expected.replace(QStringLiteral("%1"), QDir::toNativeSeparators(missing));
    EXPECT_EQ(ui.messages.first(), expected);
}

TEST_F(WindowLanguage, aStoredLanguageWithoutFileShowsEnglishChecked)
{
    storeLanguage(QStringLiteral("xx"));
    create();
    expectShownInEnglish();
    EXPECT_EQ(checkedLanguages(), QStringList({ "English" }));
}

TEST_F(WindowLanguage, aboutBoxFollowsTheChoiceWhileOpen)
{
    create();
    languageAction(QStringLiteral("Deutsch"))->trigger();
    TfmAbout about(QStringLiteral("Cardimex"), QStringLiteral("2.1"), QString(), QString(), 2014);
    const auto german = [](quint16 key) { return shippedText(QStringLiteral("de"), QStringLiteral("TfmAbout"), key); };

    EXPECT_NE(german(12001), QStringLiteral("About %1"));
    EXPECT_EQ(about.windowTitle(), QString(german(12001)).replace(QStringLiteral("%1"), QStringLiteral("Cardimex")));
    EXPECT_EQ(about.laDescription->text(), german(12005));
    EXPECT_EQ(about.laVersion->text(), QString(german(12002)).replace(QStringLiteral("%1"), QStringLiteral("2.1")));
    EXPECT_EQ(about.OKButton->text(), german(12003));
    EXPECT_EQ(about.laLicense->text(), german(12004));
    EXPECT_TRUE(about.laLicense->text().contains(QStringLiteral("GNU General Public License")));

    languageAction(QStringLiteral("English"))->trigger();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Cardimex"));
    EXPECT_EQ(about.laVersion->text(), QStringLiteral("Version 2.1"));
    EXPECT_EQ(about.OKButton->text(), QStringLiteral("OK"));
    EXPECT_EQ(
        about.laLicense->text(), QStringLiteral("Licensed under the GNU General Public License, version 3 or later"));
}

// Lets the layouts of the window take their new sizes (each level asks its parent in turn).
void settleLayout()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// The right panel is as wide as designed, and wider where a language's words need it.
TEST_F(WindowLanguage, rightPanelGrowsToShowLongerWords)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.path() + QStringLiteral("/zz.lng"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[TfmCardimex]\n11302=A clipboard choice of a language with long words\n"
               "11312=Columns chosen with the check boxes of the detail form\n");
    file.close();
    Translator().PathList() = { folder.path() + u'/' };
    create().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const int designed = named<QWidget>(*window, "paRight")->width();
    QComboBox *layouts = named<QComboBox>(*window, "cbLayout");
    EXPECT_GE(layouts->width(), layouts->sizeHint().width());

    window->findChild<QAction *>(QStringLiteral("Language_zz"))->trigger();
    settleLayout();

    EXPECT_GT(named<QWidget>(*window, "paRight")->width(), designed);
    EXPECT_GE(layouts->width(), layouts->sizeHint().width());
    for (QRadioButton *choice : named<TRadioGroup>(*window, "rgOutput")->findChildren<QRadioButton *>())
        EXPECT_GE(choice->width(), choice->sizeHint().width()) << choice->text().toStdString();

    // Back in English the panel is as designed again.
    window->findChild<QAction *>(QStringLiteral("Language_default"))->trigger();
    settleLayout();
    EXPECT_EQ(named<QWidget>(*window, "paRight")->width(), designed);
}

} // namespace
