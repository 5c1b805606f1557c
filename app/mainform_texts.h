// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's texts: its built-in English texts by key (section "TfmCardimex",
// keys 11001 to 11999) and the names the code reads them by. The window keeps a copy of
// the table and translates it in its Translate; each part shows its texts from it in its
// retranslate, at construction and after every pass.
#pragma once

#include "TextTable.h"

namespace MainText {

enum : quint16 {
    // Menus (the Edit menu's commands are the contact list's context menu too)
    File = 11001,
    Open = 11002,
    OpenRecent = 11003,
    ConvertCommand = 11004,
    Exit = 11005,
    ConvertToClipboardCommand = 11006,
    ClearRecentList = 11007,
    ReopenWithEncoding = 11008,
    AutomaticEncoding = 11009,
    Edit = 11011,
    CheckAll = 11012,
    UncheckAll = 11013,
    InvertChecks = 11014,
    CheckShown = 11015,
    UncheckShown = 11016,
    FilterContacts = 11017,
    RevertContact = 11018,
    RevertContactTip = 11019,
    RemoveFromList = 11020,
    UndoRemove = 11022,
    Language = 11021,
    View = 11023,
    SortBy = 11024,
    SortByName = 11025, // then one a TContactSort: family name, given name, e-mail, phone, company
    Help = 11031,
    OnlineGuide = 11032,
    CheckForUpdates = 11033,
    About = 11034,

    // File bar, pages and the filter above the list
    ClearBeforeLoad = 11101,
    Browse = 11102,
    ContactsPage = 11103,
    SourcePage = 11104,
    FilterPlaceholder = 11105,
    FilterTip = 11106,
    AllPropertiesPage = 11107,
    PreviewPage = 11108,
    EmptyState = 11109,
    ToolbarTitle = 11110,
    FileAlreadyOpen = 11111,
    AddAgain = 11112,
    ConvertShownOnly = 11113,
    MisdecodedNote = 11118,
    ListColumnName = 11114,
    ListColumnEmail = 11115,
    ListColumnPhone = 11116,
    ListColumnCompany = 11117,
    // Reopen with Encoding: the scripts of the code pages offered, in the menu's order
    FirstScript = 11121,

    // Detail form: one check box per field (11201 + TFieldChoice), the address labels
    FirstFieldCaption = 11201,
    Street = 11221,
    City = 11222,
    PostalCode = 11223,
    Country = 11224,
    Photo = 11225,
    RevertChanges = 11226,
    RevertChangesTip = 11227,
    ColumnsHeading = 11228,

    // Right panel: output choice, its options, Convert
    Output = 11301,
    Clipboard = 11302,
    ConvertButton = 11303,
    ConvertToClipboardButton = 11304,
    OutputLabel = 11305,
    Columns = 11311,
    CardimexColumns = 11312,
    EveryField = 11313,
    ColumnsTip = 11314,
    ColumnsLabel = 11315,
    FieldsIgnoredByLayout = 11316,
    FieldsIgnoredByVCard = 11317,
    CsvEncoding = 11321,
    LegacyCodePage = 11322,
    Utf8WithBom = 11323,
    EncodingTip = 11324,
    EncodingLabel = 11325,
    GuardFormulas = 11331,
    GuardFormulasTip = 11332,
    VCardVersion = 11341,
    VCardVersionLabel = 11342,
    PhotoOnTheWeb = 11401,
};

// The check-box caption of a field choice (TFieldChoice).
constexpr quint16 fieldCaption(int choice)
{
    return quint16(FirstFieldCaption + choice);
}

} // namespace MainText

// The main window's built-in texts.
const TTextTable &MainFormBuiltInTexts();
