// SPDX-License-Identifier: GPL-3.0-or-later
// The mapping step of an address list: one line per column with its header, its first
// values and a field chooser. Columns the header words recognise come pre-set, the others
// "Not imported". The choices made for a set of headers are kept in the settings file
// (section "importmap") and come back the next time a list with the same headers opens.
//
// The texts of the step, of the address-list filters of the open dialog and of the Source
// page's row are one translatable table, section "TImportMapping", keys 41001 to 41099.
#pragma once

#include "ContactImport.h"
#include "ITranslatable.h"
#include "TextTable.h"

#include <QDialog>
#include <QObject>

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TAppSettings;

// The texts shared by the mapping step and the window's address-list hooks.
class TImportTexts final : public QObject, public ITranslatable
{
    Q_OBJECT
    Q_INTERFACES(ITranslatable)
public:
    enum TKey : quint16 {
        Caption = 41001,
        Intro = 41002,
        ColumnHeader = 41003,
        ValuesHeader = 41004,
        FieldHeader = 41005,
        ImportButton = 41006,
        ColumnNumber = 41007,
        NotImported = 41008,
        AsRecognised = 41009,
        AddressListFiles = 41010,
        AllContactFiles = 41011,
        SourceLine = 41012,
        SourceSheetRow = 41013,
        SourceNotImported = 41014,
        RowsDamaged = 41015,
        NoContactInList = 41016,
        // The fields (TImportMapping::fieldNames), from 41030 on.
        FullName = 41030,
        FirstName,
        LastName,
        Nickname,
        EmailHome,
        EmailWork,
        PhoneHome,
        PhoneCell,
        PhoneWork,
        Company,
        JobTitle,
        Profession,
        Birthday,
        Website,
        HomeAddress,
        WorkAddress,
        NamePrefix,
        MiddleName,
        NameSuffix,
        Department,
        Notes,
        Categories,
        Email,
        Phone,
        Fax,
        FaxHome,
        FaxWork,
        Pager,
        Address, // 41058
        // An address's parts, and the kind before them ("Home address: City").
        HomeAddressPart = 41070,
        WorkAddressPart,
        AddressPart,
        Street,
        Extended,
        POBox,
        City,
        Region,
        PostCode,
        Country, // 41079
    };

    static TImportTexts &instance();
    ~TImportTexts() override;

    QString text(TKey key, const QStringList &args = {}) const;
    // The label of a field of TImportMapping::fieldNames() ("Home address: City").
    QString fieldLabel(const QString &fieldName) const;
    const TTextTable &table() const { return m_texts; }

    void PreTranslate() override { m_texts.restoreBuiltIn(); }
    void Translate(quint16 iKey, const QString &value) override { m_texts.apply(iKey, value); }
    QString GetTranslateSectionName() const override { return QStringLiteral("TImportMapping"); }
    void PostTranslate() override { }

private:
    TImportTexts();
    TTextTable m_texts;
};

template <typename... Args> QString ImportText(TImportTexts::TKey key, const Args &...args)
{
    return TImportTexts::instance().text(key, QStringList { QString(args)... });
}

class TfmImportMapping : public QDialog, public ITranslatable
{
    Q_OBJECT
    Q_INTERFACES(ITranslatable)
public:
    // table: the list as read; mapping: what its headers gave (and the kept choices).
    TfmImportMapping(const TTable &table, const TImportMapping &mapping, QWidget *parent = nullptr);
    ~TfmImportMapping() override;

    // The mapping as the choosers set it.
    TImportMapping mapping() const;
    // The chooser of a column (tests set it).
    QComboBox *chooser(qsizetype column) const;

    // Reads the mapping of table's header, puts the choices kept for this header set over
    // it, shows the step and keeps what the user chose. False when the user cancelled.
    static bool ChooseMapping(
        const TTable &table, TImportMapping &mapping, TAppSettings &settings, QWidget *parent = nullptr);
    // The kept choices for the header set of mapping put over it (nothing kept: unchanged).
    static void RestoreChoices(TImportMapping &mapping, const TAppSettings &settings);
    static void KeepChoices(const TImportMapping &mapping, TAppSettings &settings);

    void PreTranslate() override { }
    void Translate(quint16, const QString &) override { }
    QString GetTranslateSectionName() const override { return QStringLiteral("TImportMapping"); }
    void PostTranslate() override;

    QLabel *laIntro = nullptr;
    QTableWidget *tbColumns = nullptr;
    QPushButton *btImport = nullptr;
    QPushButton *btCancel = nullptr;

private:
    void fillChooser(qsizetype column);

    const TTable &m_table;
    TImportMapping m_mapping;
    // Per column, what its header gave (kept as the chooser's "as recognised" entry when
    // no field name says it).
    std::vector<TImportColumn> m_recognised;
};
