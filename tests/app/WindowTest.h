// SPDX-License-Identifier: GPL-3.0-or-later
// The base of the window tests: the real main window with the desktop services faked
// (nothing is shown, dialogs answer from ui.answers), its settings file in a folder of
// its own, and US English regional settings; all put back after each test.
#pragma once

#include "FakeUiServices.h"
#include "ProgramLanguage.h"
#include "RegionalSettings.h"
#include "TestConfig.h"
#include "WindowChildren.h"
#include "mainform.h"
#include "mainform_contactlist.h"
#include "translator.h"

#include <QAbstractItemView>
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// A file of tests/fixtures/app.
inline QString fixture(const char *name)
{
    return QDir(QStringLiteral(CARDIMEX_FIXTURES_DIR "/app")).absoluteFilePath(QLatin1String(name));
}

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid());
        m_savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        RegionalSettings::set(TFormatSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates)));
    }
    void TearDown() override
    {
        window.reset();
        qputenv("XDG_CONFIG_HOME", m_savedConfigHome);
        RegionalSettings::reload();
    }

    TfmCardimex &create()
    {
        window = std::make_unique<TfmCardimex>();
        return *window;
    }

    // The names the contact list shows, in its order.
    QStringList listedNames() const
    {
        QStringList names;
        for (int i = 0; i < window->ContactList().count(); ++i)
            names.append(window->ContactList().name(i));
        return names;
    }

    // Makes the listed contact of that name the current one, as a click on it would
    // (the list unfiltered: its rows are the listed names).
    void selectListed(const QString &name)
    {
        const int row = int(listedNames().indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        auto *view = named<QAbstractItemView>(*window, "lvContacts");
        view->setCurrentIndex(view->model()->index(row, 0));
    }
    // Shows a page of pcMain by its name (tsContacts, tsProperties, tsPreview, tsSource).
    void showPage(const char *page)
    {
        named<QTabWidget>(*window, "pcMain")->setCurrentWidget(named<QWidget>(*window, page));
    }

    FakeUiServices ui;
    std::unique_ptr<TfmCardimex> window;

private:
    QTemporaryDir m_config;
    QByteArray m_savedConfigHome;
};

// A window test that changes the program's language: the language files of the source
// tree, and the language, their paths and the default locale put back after each test.
class LanguageWindowTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        m_language = Translator().Language();
        m_paths = Translator().PathList();
        Translator().PathList() = { QStringLiteral(CARDIMEX_SOURCE_DIR "/localization/lng/") };
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        Translator().PathList() = m_paths;
        Translator().SetLanguage(m_language);
        ProgramLanguage::apply(ProgramLanguage::english());
        QLocale::setDefault(QLocale::c());
    }

private:
    QString m_language;
    QStringList m_paths;
};
