// SPDX-License-Identifier: GPL-3.0-or-later
// Address lists in. See ContactImport.h.
//
// The header words below are those our own layouts write (Layout.cpp, ColumnModel.cpp),
// those of the CSV exports of the common address books and mail programs, English and as
// their localized versions name the columns, and the words of lists made by hand. A word
// listed for one program only decides between meanings ("Title" is Outlook's name prefix
// and a job title elsewhere) and tells which program wrote the file.
#include "ContactImport.h"

#include "ColumnModel.h"
#include "CsvField.h"
#include "Layout.h"
#include "vCardBase64.h"
#include "vCardEncodings.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <functional>
#include <map>

namespace {

using F = TImportField;

constexpr uint16_t bit(TInputLayout layout)
{
    return uint16_t(1u << unsigned(layout));
}

constexpr uint16_t Any = 0; // a word every source uses alike
constexpr uint16_t Cx = bit(TInputLayout::Cardimex);
constexpr uint16_t Go = bit(TInputLayout::Google);
constexpr uint16_t Ol = bit(TInputLayout::Outlook);
constexpr uint16_t Al = bit(TInputLayout::All);
constexpr uint16_t Tb = bit(TInputLayout::Thunderbird);
constexpr uint16_t Ya = bit(TInputLayout::Yahoo);
constexpr uint16_t Li = bit(TInputLayout::LinkedIn);

const char *const layoutNames[]
    = { "generic", "cardimex", "google", "outlook", "all", "thunderbird", "yahoo", "linkedin" };

TImportColumn plain(F field)
{
    TImportColumn c;
    c.field = field;
    return c;
}

TImportColumn typed(F field, TvFieldType type)
{
    TImportColumn c;
    c.field = field;
    c.typed = true;
    c.type = type;
    return c;
}

TImportColumn phone(TvFieldType type, TvPhoneTypes kinds = {}, bool preferred = false)
{
    TImportColumn c = typed(F::Phone, type);
    c.phoneKinds = kinds;
    c.preferred = preferred;
    return c;
}

struct HeaderWords
{
    const char *words; // UTF-8, '|' between the words
    TImportColumn column;
    uint16_t sources;
};

// Address parts of a typed address, in Outlook's order: street, street 2, street 3, city,
// region, postal code, country, PO box.
struct AddressWords
{
    TvFieldType type;
    const char *street, *street2, *street3, *city, *region, *postCode, *country, *poBox;
};

const AddressWords outlookAddresses[] = {
    // English
    { ftWork, "Business Street", "Business Street 2", "Business Street 3", "Business City", "Business State",
        "Business Postal Code", "Business Country/Region|Business Country", "Business Address PO Box" },
    { ftHome, "Home Street", "Home Street 2", "Home Street 3", "Home City", "Home State", "Home Postal Code",
        "Home Country/Region|Home Country", "Home Address PO Box" },
    { ftOther, "Other Street", "Other Street 2", "Other Street 3", "Other City", "Other State", "Other Postal Code",
        "Other Country/Region|Other Country", "Other Address PO Box" },
    // German
    { ftWork, "Straße geschäftlich", "Straße geschäftlich 2", "Straße geschäftlich 3", "Ort geschäftlich",
        "Region geschäftlich|Bundesland/Kanton geschäftlich", "Postleitzahl geschäftlich",
        "Land/Region geschäftlich|Land geschäftlich", "Postfach geschäftlich" },
    { ftHome, "Straße privat", "Straße privat 2", "Straße privat 3", "Ort privat",
        "Bundesland/Kanton privat|Region privat", "Postleitzahl privat", "Land/Region privat|Land privat",
        "Postfach privat" },
    { ftOther, "Weitere Straße", "Weitere Straße 2", "Weitere Straße 3", "Weiterer Ort",
        "Weiteres/r Bundesland/Kanton|Weiteres/e Bundesland/Kanton|Weitere Region", "Weitere Postleitzahl",
        "Weiteres/r Land/Region|Weiteres/e Land/Region", "Weiteres Postfach" },
    // French
    { ftWork, "Rue (bureau)", "Rue (bureau) 2", "Rue (bureau) 3", "Ville (bureau)", "Dép/Région (bureau)",
        "Code postal (bureau)", "Pays/Région (bureau)", "B.P. professionnelle|Boîte postale (bureau)" },
    { ftHome, "Rue (domicile)", "Rue (domicile) 2", "Rue (domicile) 3", "Ville (domicile)", "Dép/Région (domicile)",
        "Code postal (domicile)", "Pays/Région (domicile)", "B.P. personnelle|Boîte postale (domicile)" },
    { ftOther, "Rue (autre)", "Rue (autre) 2", "Rue (autre) 3", "Ville (autre)", "Dép/Région (autre)",
        "Code postal (autre)", "Pays/Région (autre)", "Autre B.P.|Boîte postale (autre)" },
    // Spanish
    { ftWork, "Calle del trabajo", "Calle del trabajo 2", "Calle del trabajo 3", "Ciudad de trabajo",
        "Provincia o estado de trabajo", "Código postal del trabajo", "País o región del trabajo",
        "Apartado postal del trabajo" },
    { ftHome, "Calle del domicilio", "Calle del domicilio 2", "Calle del domicilio 3", "Ciudad de residencia",
        "Provincia o estado de residencia", "Código postal de residencia", "País o región de residencia",
        "Apartado postal del domicilio" },
    { ftOther, "Otra calle", "Otra calle 2", "Otra calle 3", "Otra ciudad", "Otra provincia o estado",
        "Otro código postal", "Otro país o región", "Otro apartado postal" },
    // Italian
    { ftWork, "Via (uff.)", "Via (uff.) 2", "Via (uff.) 3", "Città (uff.)", "Provincia (uff.)", "CAP (uff.)",
        "Paese (uff.)", "Casella postale (uff.)" },
    { ftHome, "Via (ab.)", "Via (ab.) 2", "Via (ab.) 3", "Città (ab.)", "Provincia (ab.)", "CAP (ab.)", "Paese (ab.)",
        "Casella postale (ab.)" },
    { ftOther, "Altra via", "Altra via 2", "Altra via 3", "Altra città", "Altra provincia", "Altro CAP", "Altro paese",
        "Altra casella postale" },
    // Portuguese (Brazil)
    { ftWork, "Rua do endereço comercial", "Rua do endereço comercial 2", "Rua do endereço comercial 3",
        "Cidade do endereço comercial", "Estado do endereço comercial", "CEP do endereço comercial",
        "País/Região do endereço comercial", "Caixa postal do endereço comercial" },
    { ftHome, "Rua do endereço residencial|Endereço residencial", "Rua do endereço residencial 2",
        "Rua do endereço residencial 3", "Cidade do endereço residencial", "Estado do endereço residencial",
        "CEP do endereço residencial", "País/Região do endereço residencial", "Caixa postal do endereço residencial" },
    { ftOther, "Rua do outro endereço", "Rua do outro endereço 2", "Rua do outro endereço 3",
        "Cidade do outro endereço", "Estado do outro endereço", "CEP do outro endereço",
        "País/Região do outro endereço", "Caixa postal do outro endereço" },
    // Polish
    { ftWork, "Ulica (adres służbowy)", "Ulica 2 (adres służbowy)", "Ulica 3 (adres służbowy)",
        "Miasto (adres służbowy)", "Województwo (adres służbowy)", "Kod pocztowy (adres służbowy)",
        "Kraj/region (adres służbowy)", "Skrytka pocztowa (adres służbowy)" },
    { ftHome, "Ulica (adres domowy)", "Ulica 2 (adres domowy)", "Ulica 3 (adres domowy)", "Miasto (adres domowy)",
        "Województwo (adres domowy)", "Kod pocztowy (adres domowy)", "Kraj/region (adres domowy)",
        "Skrytka pocztowa (adres domowy)" },
    { ftOther, "Ulica (inny adres)", "Ulica 2 (inny adres)", "Ulica 3 (inny adres)", "Miasto (inny adres)",
        "Województwo (inny adres)", "Kod pocztowy (inny adres)", "Kraj/region (inny adres)",
        "Skrytka pocztowa (inny adres)" },
    // Russian
    { ftWork, "Улица (раб. адрес)", "Улица 2 (раб. адрес)", "Улица 3 (раб. адрес)", "Город (раб. адрес)",
        "Область (раб. адрес)", "Индекс (раб. адрес)|Почтовый индекс (раб. адрес)", "Страна или регион (раб. адрес)",
        "Почтовый ящик (раб. адрес)" },
    { ftHome, "Улица (дом. адрес)", "Улица 2 (дом. адрес)", "Улица 3 (дом. адрес)", "Город (дом. адрес)",
        "Область (дом. адрес)", "Почтовый индекс (дом. адрес)|Индекс (дом. адрес)", "Страна или регион (дом. адрес)",
        "Почтовый ящик (дом. адрес)" },
    { ftOther, "Улица (другой адрес)", "Улица 2 (другой адрес)", "Улица 3 (другой адрес)", "Город (другой адрес)",
        "Область (другой адрес)", "Почтовый индекс (другой адрес)|Индекс (другой адрес)",
        "Страна или регион (другой адрес)", "Почтовый ящик (другой адрес)" },
};

// Every other header word.
const std::vector<HeaderWords> &headerWords()
{
    static const std::vector<HeaderWords> words = {
        // --- Names
        { "Full Name|Name|Display Name|Contact|Contact Name|Kontakt|Nom complet|Nombre completo|Nome completo|"
          "Imię i nazwisko|ФИО|Полное имя|Anzeigename",
            plain(F::FullName), Any },
        { "File As", plain(F::FullName), Go },
        { "Title|Anrede|Titre|Tratamiento|Titolo|Tratamento|Tytuł|Обращение", plain(F::NamePrefix), Ol },
        { "Name Prefix|Prefix|Salutation|Namenspräfix|Titel", plain(F::NamePrefix), Any },
        { "First Name|Given Name|Firstname|Forename|Vorname|Prénom|Nombre|Nome|Imię|Имя", plain(F::FirstName), Any },
        { "First", plain(F::FirstName), Ya },
        { "Middle Name|Additional Name|Second Name|Weitere Vornamen|Zweiter Vorname|Deuxième prénom|"
          "Segundo nombre|Secondo nome|Segundo Nome|Drugie imię|Отчество",
            plain(F::MiddleName), Any },
        { "Middle", plain(F::MiddleName), Ya },
        { "Last Name|Family Name|Surname|Lastname|Nachname|Familienname|Nom|Nom de famille|Apellidos|Apellido|"
          "Cognome|Sobrenome|Nazwisko|Фамилия",
            plain(F::LastName), Any },
        { "Last", plain(F::LastName), Ya },
        { "Name Suffix|Suffix|Suffixe|Sufijo|Suffisso|Sufixo|Sufiks|Суффикс|Namenssuffix", plain(F::NameSuffix), Any },
        { "Nickname|Nick|Spitzname|Rufname|Surnom|Apodo|Soprannome|Apelido|Pseudonim|Псевдоним|Прозвище",
            plain(F::Nickname), Any },
        { "Sort String", plain(F::SortString), Al },
        { "Gender", plain(F::Gender), Al },
        { "Phonetic First Name|Given Name Yomi", plain(F::PhoneticFirstName), Go },
        { "Phonetic Middle Name|Additional Name Yomi", plain(F::PhoneticMiddleName), Go },
        { "Phonetic Last Name|Family Name Yomi", plain(F::PhoneticLastName), Go },
        // --- Organisation
        { "Company|Organization|Organisation|Organization Name|Firma|Unternehmen|Société|Entreprise|Empresa|"
          "Compañía|Organización|Società|Azienda|Организация|Компания|Company Name|Firmenname",
            plain(F::Company), Any },
        { "Department|Organization Department|Abteilung|Service|Departamento|Reparto|Dział|Отдел", plain(F::Department),
            Any },
        { "Job Title|Position|Organization Title|Job|Funktion|Fonction|Poste|Puesto|Cargo|Posizione|Stanowisko|"
          "Должность|Berufsbezeichnung",
            plain(F::JobTitle), Any },
        { "Title", plain(F::JobTitle), Any },
        { "Profession|Occupation|Beruf|Profesión|Professione|Profissão|Zawód|Профессия", plain(F::Profession), Any },
        // --- Dates
        { "Birthday|Birth Date|Birthdate|Date of Birth|DOB|Geburtstag|Geburtsdatum|Anniversaire|"
          "Date de naissance|Cumpleaños|Fecha de nacimiento|Compleanno|Data di nascita|Aniversário|"
          "Data de nascimento|Urodziny|Data urodzenia|День рождения|Дата рождения",
            plain(F::Birthday), Any },
        { "Birth Year", plain(F::BirthYear), Tb },
        { "Birth Month", plain(F::BirthMonth), Tb },
        { "Birth Day", plain(F::BirthDayOfMonth), Tb },
        // --- Web, notes, categories
        { "Website|Web Site|Web Page|Webpage|Homepage|Home Page|URL|Web|Internet|Webseite|Site web|Page Web|"
          "Sitio web|Página web|Pagina Web|Sito web|Página da Web|Strona sieci Web|Strona WWW|Веб-страница|Сайт|"
          "Website URL|Web Address|Internetseite",
            plain(F::Website), Any },
        { "Personal Website", typed(F::Website, ftHome), Ya },
        { "Business Website", typed(F::Website, ftWork), Ya },
        { "Personal Web Page", typed(F::Website, ftHome), Any },
        { "Business Web Page", typed(F::Website, ftWork), Any },
        { "Notes|Note|Comments|Comment|Remarks|Notizen|Notiz|Bemerkung|Bemerkungen|Anmerkungen|Kommentar|Remarques|"
          "Notas|Nota|Note|Notatki|Uwagi|Anotações|Заметки|Примечание|Примечания",
            plain(F::Notes), Any },
        { "Categories|Category|Labels|Groups|Group|Kategorien|Kategorie|Gruppe|Gruppen|"
          "Catégories|Categorías|Categorie|Categorias|Kategorie|Категории",
            plain(F::Categories), Any },
        { "Group Membership", plain(F::Categories), Go },
        { "Time Zone", plain(F::TimeZone), Al },
        { "Latitude", plain(F::Latitude), Al },
        { "Longitude", plain(F::Longitude), Al },
        { "Photo URL|Photo", plain(F::PhotoUrl), Any },
        { "Source", plain(F::Source), Al },
        { "UID", plain(F::Uid), Al },
        { "Revision", plain(F::Revision), Al },
        { "vCard Version", plain(F::Version), Al },
        { "Product ID", plain(F::ProductId), Al },
        // --- E-mails. Numbered groups: "E-mail 1 - Value", "Email 2 Address", "E-mail 2 Address".
        { "E-mail - Value|E-mail Value", plain(F::Email), Go },
        { "E-mail - Label|E-mail - Type", plain(F::EmailLabel), Go },
        { "Email Address", plain(F::Email), Any },
        { "Email Type", plain(F::EmailLabel), Any },
        { "Email Preferred", plain(F::EmailPreferred), Al },
        { "E-mail Display Name|E-Mail: Angezeigter Name|Nom complet de l'adresse de messagerie|"
          "Nombre mostrado del correo electrónico|Nome visualizzato posta elettronica|Nome de exibição do e-mail|"
          "Nazwa wyświetlana e-mail|Краткое имя эл. почты",
            plain(F::EmailDisplayName), Ol },
        { "E-Mail-Adresse|E-Mail: Adresse|Adresse de messagerie|Dirección de correo electrónico|"
          "Indirizzo posta elettronica|Endereço de e-mail|Adres e-mail|Адрес эл. почты|E-mail|Email|Mail|"
          "Courriel|Correo|Correo electrónico|Posta elettronica|Эл. почта|Электронная почта",
            plain(F::Email), Any },
        { "E-Mail-Typ|E-Mail: Typ|Type de messagerie|Tipo de correo electrónico|Tipo posta elettronica|"
          "Tipo de e-mail|Typ e-mail|Тип эл. почты",
            plain(F::EmailLabel), Ol },
        { "Adres e-mail|Адрес эл. почты", plain(F::Email), Ol },
        { "Personal Email|Private Email|Home Email|E-Mail privat|Private E-Mail|Email Home|Email Personal|"
          "E-Mail (privat)",
            typed(F::Email, ftHome), Any },
        { "Work Email|Business Email|E-Mail geschäftlich|Geschäftliche E-Mail|Email Work|Email Business|"
          "E-Mail dienstlich",
            typed(F::Email, ftWork), Any },
        { "Primary Email", typed(F::Email, ftOther), Tb },
        { "Secondary Email", typed(F::Email, ftOther), Tb },
        { "Alternate Email", typed(F::Email, ftOther), Ya },
        // --- Telephones
        { "Phone - Value|Phone Number", plain(F::Phone), Any },
        { "Phone - Label|Phone - Type|Phone Type|Phone Label", plain(F::PhoneLabel), Any },
        { "Phone Kinds", plain(F::PhoneKinds), Al },
        { "Phone Preferred", plain(F::PhonePreferred), Al },
        { "Phone|Telephone|Tel|Tel.|Telefon|Telefonnummer|Téléphone|Teléfono|Telefono|Telefone|Телефон", phone(ftOther),
            Any },
        { "Home Phone|Private Phone|Phone Home|Telefon privat|Tel. privat|Téléphone (domicile)|Particular|"
          "Teléfono particular|Abitazione|Telefone residencial|Telefon domowy|Домашний телефон|Телефон дом.",
            phone(ftHome), Any },
        { "Home", phone(ftHome), Ya },
        { "Work Phone|Business Phone|Office Phone|Phone Work|Telefon geschäftlich|Telefon dienstlich|Tel. geschäftlich|"
          "Tel. dienstlich|Téléphone (bureau)|"
          "Teléfono del trabajo|Ufficio|Telefone comercial|Telefon służbowy|Рабочий телефон|Телефон раб.",
            phone(ftWork), Any },
        { "Work", phone(ftWork), Ya },
        { "Cell Phone|Mobile|Mobile Phone|Mobile Number|Cell|Cellphone|Mobil|Handy|Handynummer|Mobilnummer|"
          "Mobiltelefon|Mobilfunknummer|Tel. mobil|Telefon mobil|Phone Mobile|Phone Cell|Portable|Tél. "
          "mobile|Téléphone mobile|Téléphone portable|Tél. portable|"
          "Móvil|Teléfono móvil|Celular|Cellulare|Telefono cellulare|Telefone celular|Telemóvel|"
          "Telefon komórkowy|Komórka|Мобильный телефон|Телефон переносной|Мобильный|Сотовый|Сотовый телефон",
            phone(ftOther, { ptCell }), Any },
        { "Fax|Fax Number|Telefax|Télécopie|Faks|Факс", phone(ftOther, { ptFax }), Any },
        { "Business Fax|Work Fax|Fax geschäftlich|Télécopie (bureau)|Fax del trabajo|Fax (uff.)|Fax comercial|"
          "Faks służbowy|Рабочий факс",
            phone(ftWork, { ptFax }), Any },
        { "Home Fax|Fax privat|Télécopie (domicile)|Fax particular|Fax (ab.)|Fax residencial|Faks domowy|"
          "Домашний факс",
            phone(ftHome, { ptFax }), Any },
        { "Other Fax|Weiteres Fax|Télécopie (autre)|Otro fax|Altro fax|Outro fax|Inny faks|Другой факс",
            phone(ftOther, { ptFax }), Ol },
        { "Pager|Pager Number|Récepteur de radiomessagerie|Localizador|Cercapersone|Пейджер",
            phone(ftOther, { ptPager }), Any },
        { "Other Phone|Weiteres Telefon|Téléphone (autre)|Otro teléfono|Altro telefono|Outro telefone|"
          "Inny telefon|Другой телефон|Other",
            phone(ftOther), Any },
        { "Primary Phone|Haupttelefon|Téléphone principal|Teléfono principal|Telefono principale|"
          "Telefone principal|Telefon podstawowy|Основной телефон|Primary",
            phone(ftOther, {}, true), Any },
        { "TTY/TDD Phone|Telefon für Hörbehinderte|Téléphone TDD/TTY|Número de teletipo|Telefono TTY/TDD|"
          "Telefone TTY/TDD|Telefon TTY/TDD|Телетайп/телефон с титрами",
            phone(ftOther, { ptTextPhone }), Ol },
        // Numbers Outlook keeps for a kind of line that a card does not name.
        { "Assistant's Phone|Callback|Car Phone|Company Main Phone|ISDN|Radio Phone|Telex|Telefon Assistent|"
          "Rückmeldung|Autotelefon|Telefon Firma|Funkruf|Téléphone de l'assistant(e)|Rappel|Téléphone (voiture)|"
          "Téléphone société|RNIS|Radiotéléphone|Télex|Teléfono del ayudante|Devolución de llamada|"
          "Teléfono del automóvil|Número de centralita de la organización|RDSI|Radioteléfono|"
          "Telefono assistente|Richiamata automatica|Telefono auto|Telefono principale società|Radiotelefono|"
          "Telefone do assistente|Retorno de chamada|Telefone do carro|Telefone principal da empresa|Rádio|"
          "Telefon asystenta|Wywołanie zwrotne|Telefon w samochodzie|Główny telefon firmowy|Teleks|"
          "Телефон помощника|Обратный вызов|Телефон в машине|Основной телефон организации|Радиотелефон|Телекс|"
          "Yahoo! Phone",
            phone(ftOther), Ol | Ya },
        // --- Addresses. Numbered groups: "Address 1 - Street", "Address 2 City".
        { "Address - Label|Address - Type|Address Type", plain(F::AddressLabel), Any },
        { "Address Label", plain(F::AddressFormatted), Al },
        { "Address - Formatted", plain(F::AddressFormatted), Go },
        { "Address - Street|Address Street", plain(F::AddressStreet), Any },
        { "Address - City|Address City", plain(F::AddressCity), Any },
        { "Address - PO Box|Address PO Box", plain(F::AddressPOBox), Any },
        { "Address - Region|Address Region", plain(F::AddressRegion), Any },
        { "Address - Postal Code|Address Postal Code", plain(F::AddressPostCode), Any },
        { "Address - Country|Address Country", plain(F::AddressCountry), Any },
        { "Address - Extended Address|Address Extended", plain(F::AddressExtended), Any },
        { "Address Preferred", plain(F::AddressPreferred), Al },
        { "Address|Adresse|Anschrift|Postanschrift|Dirección|Indirizzo|Endereço|Adres|Адрес",
            plain(F::AddressFormatted), Any },
        { "Street|Straße|Strasse|Rue|Calle|Via|Rua|Ulica|Улица|Street Address|Address Line 1|Straße und Hausnummer",
            plain(F::AddressStreet), Any },
        { "Address Line 2", plain(F::AddressExtended), Any },
        // German lists keep the house number beside the street.
        { "Hausnummer|Hausnr.|Haus-Nr.", plain(F::AddressHouseNumber), Any },
        { "City|Town|Stadt|Ort|Wohnort|Ville|Ciudad|Città|Cidade|Miasto|Город", plain(F::AddressCity), Any },
        { "State|Region|Province|County|Bundesland|Région|Provincia|Estado|Województwo|Область",
            plain(F::AddressRegion), Any },
        { "ZIP|ZIP Code|Postal Code|Postcode|Post Code|PLZ|Postleitzahl|Code postal|Código postal|CAP|CEP|"
          "Kod pocztowy|Индекс|Почтовый индекс",
            plain(F::AddressPostCode), Any },
        { "Country|Country/Region|Land|Pays|País|Paese|Kraj|Страна", plain(F::AddressCountry), Any },
        { "PO Box|P.O. Box|Postfach", plain(F::AddressPOBox), Any },
        // Our own table's and the mail programs' typed address columns.
        { "Home PostCode|Home ZipCode|Home ZIP|Home Post Code", typed(F::AddressPostCode, ftHome), Cx | Tb | Ya },
        { "Work PostCode|Work ZipCode|Work ZIP|Work Post Code", typed(F::AddressPostCode, ftWork), Cx | Tb | Ya },
        { "Home Town", typed(F::AddressCity, ftHome), Ya },
        { "Home County", typed(F::AddressRegion, ftHome), Tb },
        { "Work County", typed(F::AddressRegion, ftWork), Tb },
        { "Work Street", typed(F::AddressStreet, ftWork), Cx },
        { "Work City", typed(F::AddressCity, ftWork), Any },
        { "Work State", typed(F::AddressRegion, ftWork), Any },
        { "Work Country", typed(F::AddressCountry, ftWork), Any },
        { "Home Address|Home Address 1", typed(F::AddressStreet, ftHome), Tb | Ya },
        { "Home Address 2", typed(F::AddressExtended, ftHome), Tb },
        { "Work Address|Work Address 1", typed(F::AddressStreet, ftWork), Tb | Ya },
        { "Work Address 2", typed(F::AddressExtended, ftWork), Tb },
        // --- Social profiles and the websites and custom fields of Google's table
        { "Social Service", plain(F::SocialService), Al },
        { "Social User", plain(F::SocialUser), Al },
        { "Social URL", plain(F::SocialUrl), Al },
        { "Website - Label|Website - Type", plain(F::WebsiteLabel), Go },
        { "Website - Value", plain(F::WebsiteValue), Go },
        { "Custom Field - Label|Custom Field - Type", plain(F::CustomLabel), Go },
        { "Custom Field - Value", plain(F::CustomValue), Go },
        // --- The all layout's further groups, and Google's IM, events and relations
        { "Email Custom Label", plain(F::EmailCustomLabel), Al },
        { "Phone Custom Label", plain(F::PhoneCustomLabel), Al },
        { "Address Custom Label", plain(F::AddressCustomLabel), Al },
        { "Website Type", plain(F::WebsiteType), Al },
        { "Website Preferred", plain(F::WebsitePreferred), Al },
        { "Website Custom Label", plain(F::WebsiteCustomLabel), Al },
        { "IM Property", plain(F::ImProperty), Al },
        { "IM Address", plain(F::ImAddress), Al },
        { "IM Type", plain(F::ImType), Al },
        { "IM Preferred", plain(F::ImPreferred), Al },
        { "IM Custom Label", plain(F::ImCustomLabel), Al },
        { "IM - Label|IM - Type", plain(F::ImLabel), Go },
        { "IM - Service", plain(F::ImService), Go },
        { "IM - Value", plain(F::ImValue), Go },
        { "Event Property", plain(F::EventProperty), Al },
        { "Event Date", plain(F::EventDate), Al },
        { "Event Custom Label", plain(F::EventCustomLabel), Al },
        { "Event - Label|Event - Type", plain(F::EventLabel), Go },
        { "Event - Value", plain(F::EventValue), Go },
        { "Related Property", plain(F::RelatedProperty), Al },
        { "Related Value", plain(F::RelatedValue), Al },
        { "Related Type", plain(F::RelatedType), Al },
        { "Related Custom Label", plain(F::RelatedCustomLabel), Al },
        { "Email Parameters", plain(F::EmailParameters), Al },
        { "Phone Parameters", plain(F::PhoneParameters), Al },
        { "Address Parameters", plain(F::AddressParameters), Al },
        { "Website Parameters", plain(F::WebsiteParameters), Al },
        { "IM Parameters", plain(F::ImParameters), Al },
        { "Event Parameters", plain(F::EventParameters), Al },
        { "Related Parameters", plain(F::RelatedParameters), Al },
        { "Email Group", plain(F::EmailGroup), Al },
        { "Phone Group", plain(F::PhoneGroup), Al },
        { "Address Group", plain(F::AddressGroup), Al },
        { "Website Group", plain(F::WebsiteGroup), Al },
        { "IM Group", plain(F::ImGroup), Al },
        { "Event Group", plain(F::EventGroup), Al },
        { "Related Group", plain(F::RelatedGroup), Al },
        { "Name As Written", plain(F::NameAsWritten), Al },
        { "Photo Data", plain(F::PhotoData), Al },
        { "Field Parameters", plain(F::FieldParameters), Al },
        { "Relation - Label|Relation - Type", plain(F::RelationLabel), Go },
        { "Relation - Value", plain(F::RelationValue), Go },
        // Gmail's first table: a section per kind of contact details ("Section 1 - Email").
        { "Section - Email", typed(F::Email, ftOther), Go },
        { "Section - Phone", phone(ftOther), Go },
        { "Section - Mobile", phone(ftOther, { ptCell }), Go },
        { "Section - Pager", phone(ftOther, { ptPager }), Go },
        { "Section - Fax", phone(ftOther, { ptFax }), Go },
        { "Section - Company", plain(F::Company), Go },
        { "Section - Title", plain(F::JobTitle), Go },
        { "Section - Address", plain(F::AddressFormatted), Go },
        // --- Words that only tell the source (their columns are not imported)
        { "Yomi Name", plain(F::NotImported), Go },
        { "Connected On", plain(F::NotImported), Li },
        { "Screen Name|Custom 1|Custom 2|Custom 3|Custom 4", plain(F::NotImported), Tb },
        { "Distribution Lists|Messenger ID", plain(F::NotImported), Ya },
        // Google's older table has these of Outlook's too.
        { "Initials|Mileage|Sensitivity|Priority|Billing Information|Directory Server|Location|Hobby",
            plain(F::NotImported), Ol | Go },
        { "Gender", plain(F::Gender), Ol | Go },
        { "Short Name|Maiden Name|Subject", plain(F::NotImported), Go },
        { "Keywords|Private|Internet Free Busy|Ort|Privat|Initialen|Stichwörter|Reisekilometer|Vertraulichkeit|"
          "Priorität|Verzeichnisserver|Internet Frei/Gebucht",
            plain(F::NotImported), Ol },
        // Outlook's people and dates beside the birthday, in English and German.
        { "Geschlecht", plain(F::Gender), Ol },
        { "Anniversary", plain(F::Anniversary), Any },
        { "Jahrestag", plain(F::Anniversary), Ol },
        { "Spouse|Partner", plain(F::Spouse), Ol },
        { "Children|Kinder", plain(F::Children), Ol },
        { "Manager's Name|Name des/r Vorgesetzten", plain(F::Manager), Ol },
        { "Assistant's Name|Assistent(in)", plain(F::Assistant), Ol },
        { "Referred By|Empfohlen von", plain(F::ReferredBy), Ol },
    };
    return words;
}

struct Candidate
{
    TImportColumn column;
    uint16_t sources;
};

using WordTable = QHash<QString, std::vector<Candidate>>;

void addWords(WordTable &table, const QString &words, const TImportColumn &column, uint16_t sources)
{
    for (const QString &word : words.split(u'|', Qt::SkipEmptyParts)) {
        std::vector<Candidate> &list = table[NormalizeHeader(word)];
        list.push_back(Candidate { column, sources });
    }
}

const WordTable &wordTable()
{
    static const WordTable table = [] {
        WordTable t;
        for (const HeaderWords &w : headerWords()) {
            // A word that only names its source still scores for it: add it once with
            // its sources, and the columns it imports keep their meaning everywhere.
            addWords(t, QString::fromUtf8(w.words), w.column, w.sources);
        }
        for (const AddressWords &a : outlookAddresses) {
            const std::pair<const char *, F> parts[]
                = { { a.street, F::AddressStreet }, { a.street2, F::AddressExtended }, { a.street3, F::AddressStreet3 },
                      { a.city, F::AddressCity }, { a.region, F::AddressRegion }, { a.postCode, F::AddressPostCode },
                      { a.country, F::AddressCountry }, { a.poBox, F::AddressPOBox } };
            for (const auto &[words, field] : parts)
                addWords(t, QString::fromUtf8(words), typed(field, a.type), Ol);
        }
        // The cardimex table's headers (ColumnModel.cpp).
        for (const TFieldChoiceInfo &info : FieldChoices()) {
            if (info.columnCount == 4) {
                const TvFieldType type = info.choice == fcHomeAddress ? ftHome : ftWork;
                const F fields[] = { F::AddressStreet, F::AddressCity, F::AddressPostCode, F::AddressCountry };
                for (int i = 0; i < 4; ++i)
                    addWords(t, QLatin1String(info.headers[size_t(i)]), typed(fields[i], type), Cx);
            }
        }
        // The outlook e-mail slots: "E-mail Address", "E-mail 2 Type", ...
        addWords(t, QStringLiteral("E-mail Address"), plain(F::Email), Ol);
        addWords(t, QStringLiteral("E-mail Type"), plain(F::EmailLabel), Ol);
        return t;
    }();
    return table;
}

// The candidate a source takes: its own, else the one every source shares, else the first.
const Candidate *choose(const std::vector<Candidate> &list, TInputLayout layout)
{
    const Candidate *shared = nullptr;
    for (const Candidate &c : list) {
        if (c.sources & bit(layout))
            return &c;
        if (c.sources == Any && !shared)
            shared = &c;
    }
    return shared ? shared : &list.front();
}

// The candidates of a header, and the number it holds (0 if none): "E-mail 2 - Value"
// is found as "emailvalue", item 2, unless the table has it whole ("Business Street 2").
const std::vector<Candidate> *lookUp(const QString &header, int *number)
{
    const WordTable &table = wordTable();
    const QString key = NormalizeHeader(header);
    *number = 0;
    if (key.isEmpty())
        return nullptr;
    auto it = table.constFind(key);
    if (it != table.constEnd())
        return &it.value();
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    const QRegularExpressionMatch m = digits.match(key);
    if (!m.hasMatch())
        return nullptr;
    QString stripped = key;
    stripped.remove(m.capturedStart(), m.capturedLength());
    it = table.constFind(stripped);
    if (it == table.constEnd())
        return nullptr;
    *number = std::min(m.captured().toInt(), 10000);
    return &it.value();
}

// The name and number of a column that holds a property kept as read: "X-ABUID",
// "X-ABUID 2" in any table, and in the all layout's also a property of the newer
// versions or the vendors written in capitals ("KIND", "FBURL"). Nothing else. With head,
// also the all layout's column of its group, name and parameters ("X-ABUID 2 Property"),
// which sets *head.
std::optional<std::pair<QString, int>> keptProperty(const QString &header, TInputLayout layout, bool *head = nullptr)
{
    // A name as a card may write it (kcontacts writes "X-messaging/skype-All"), then perhaps
    // the number of a repeated one.
    static const QRegularExpression shape(QStringLiteral("^([A-Za-z][^\\s:;=,\"]*?)(?: ([0-9]{1,5}))?( Property)?$"));
    const QRegularExpressionMatch m = shape.match(header.trimmed());
    // A head column is the all layout's alone.
    if (!m.hasMatch() || (m.hasCaptured(3) && (!head || layout != TInputLayout::All)))
        return std::nullopt;
    if (head)
        *head = m.hasCaptured(3);
    const QString name = m.captured(1);
    const bool vendor = name.startsWith(QLatin1String("X-"), Qt::CaseInsensitive) && name.size() > 2;
    static const QRegularExpression capitalsOnly(QStringLiteral("^[A-Z][A-Z0-9-]*$"));
    const bool capitals = layout == TInputLayout::All && capitalsOnly.match(name).hasMatch() && name != u"UID";
    if (!vendor && !capitals)
        return std::nullopt;
    const int number = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
    return std::pair<QString, int> { name, number };
}

// The source whose own words the header holds most of; at least three are needed.
TInputLayout detectLayout(const QStringList &header)
{
    std::array<int, 8> scores {};
    for (const QString &h : header) {
        int number = 0;
        const std::vector<Candidate> *list = lookUp(h, &number);
        if (!list)
            continue;
        uint16_t sources = 0;
        bool shared = false;
        for (const Candidate &c : *list) {
            sources |= c.sources;
            shared = shared || c.sources == Any;
        }
        if (shared)
            continue;
        for (size_t i = 0; i < scores.size(); ++i) {
            if (sources & (1u << i))
                ++scores[i];
        }
    }
    const auto best = std::max_element(scores.begin(), scores.end());
    return *best >= 3 ? TInputLayout(best - scores.begin()) : TInputLayout::Generic;
}

// The columns a layout writes, in order, for a table without a header row.
QStringList positionalHeader(TInputLayout layout, qsizetype columnCount)
{
    QStringList header;
    switch (layout) {
    case TInputLayout::Cardimex:
        ContactToLine(header, nullptr, TFieldChoices::all());
        break;
    case TInputLayout::Outlook:
        TTableColumns::forContacts(TLayout::Outlook, {}).headerLine(header);
        break;
    case TInputLayout::Thunderbird:
        header = QStringLiteral(
            "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen Name,Work Phone,"
            "Home Phone,Fax Number,Pager Number,Mobile Number,Home Address,Home Address 2,Home City,Home State,"
            "Home ZipCode,Home Country,Work Address,Work Address 2,Work City,Work State,Work ZipCode,Work Country,"
            "Job Title,Department,Organization,Web Page 1,Web Page 2,Birth Year,Birth Month,Birth Day,Custom 1,"
            "Custom 2,Custom 3,Custom 4,Notes")
                     .split(u',');
        // Older versions wrote no Screen Name: 36 columns, and the empty one after the
        // separator that ends each row.
        if (columnCount <= header.size())
            header.removeAt(6);
        break;
    case TInputLayout::LinkedIn:
        header = QStringLiteral("First Name,Last Name,URL,Email Address,Company,Position,Connected On").split(u',');
        break;
    default:
        break;
    }
    return header;
}

struct FieldName
{
    const char *name;
    TImportColumn column;
};

const std::vector<FieldName> &fieldNameTable()
{
    static const std::vector<FieldName> names = [] {
        std::vector<FieldName> n = {
            { "full-name", plain(F::FullName) },
            { "first-name", plain(F::FirstName) },
            { "last-name", plain(F::LastName) },
            { "nickname", plain(F::Nickname) },
            { "email-home", typed(F::Email, ftHome) },
            { "email-work", typed(F::Email, ftWork) },
            { "phone-home", phone(ftHome) },
            { "phone-cell", phone(ftOther, { ptCell }) },
            { "phone-work", phone(ftWork) },
            { "company", plain(F::Company) },
            { "job-title", plain(F::JobTitle) },
            { "profession", plain(F::Profession) },
            { "birth-date", plain(F::Birthday) },
            { "website", plain(F::Website) },
            { "home-address", typed(F::AddressFormatted, ftHome) },
            { "work-address", typed(F::AddressFormatted, ftWork) },
            { "name-prefix", plain(F::NamePrefix) },
            { "middle-name", plain(F::MiddleName) },
            { "name-suffix", plain(F::NameSuffix) },
            { "department", plain(F::Department) },
            { "notes", plain(F::Notes) },
            { "categories", plain(F::Categories) },
            { "email", typed(F::Email, ftOther) },
            { "phone", phone(ftOther) },
            { "fax", phone(ftOther, { ptFax }) },
            { "fax-home", phone(ftHome, { ptFax }) },
            { "fax-work", phone(ftWork, { ptFax }) },
            { "pager", phone(ftOther, { ptPager }) },
            { "address", typed(F::AddressFormatted, ftOther) },
        };
        const std::pair<const char *, TvFieldType> kinds[] = { { "home", ftHome }, { "work", ftWork } };
        const std::pair<const char *, F> parts[] = { { "street", F::AddressStreet }, { "extended", F::AddressExtended },
            { "po-box", F::AddressPOBox }, { "city", F::AddressCity }, { "region", F::AddressRegion },
            { "postcode", F::AddressPostCode }, { "country", F::AddressCountry } };
        static std::vector<QByteArray> storage;
        storage.reserve(32);
        for (const auto &[kind, type] : kinds) {
            for (const auto &[part, field] : parts) {
                storage.push_back(QByteArray(kind) + '-' + part);
                n.push_back({ storage.back().constData(), typed(field, type) });
            }
        }
        for (const auto &[part, field] : parts) {
            storage.push_back(QByteArray(part));
            n.push_back({ storage.back().constData(), typed(field, ftOther) });
        }
        return n;
    }();
    return names;
}

// --- Reading the values --------------------------------------------------------------

QString lineLabel(const TTable &table, qsizetype line)
{
    return QStringLiteral("%1, line %2").arg(table.sourceName).arg(line);
}

// A label's type: "Home", "* Work" (Google marks the preferred item with "* ").
struct Label
{
    QString text; // as written, without Google's "* "
    bool known = true; // the text names a type (or there is nothing to keep)
    bool own = false; // the text is more than the type's name: the item's own label
    bool preferred = false;
    std::optional<TvFieldType> type;
    TvPhoneTypes kinds;
};

Label parseLabel(QString text)
{
    Label label;
    text = text.trimmed();
    if (text.startsWith(QLatin1String("* "))) {
        label.preferred = true;
        text = text.mid(2);
    }
    label.text = text;
    // The words Google writes for the types; any other text is the item's own label, also
    // when it names a type ("homeFax", "@work").
    static const QStringList typeWords { QStringLiteral("Home"), QStringLiteral("Work"), QStringLiteral("Other"),
        QStringLiteral("Mobile"), QStringLiteral("Pager"), QStringLiteral("Home Fax"), QStringLiteral("Work Fax"),
        QStringLiteral("Other Fax"), QStringLiteral("Main") };
    label.own = !text.isEmpty() && !typeWords.contains(text);
    const QString key = NormalizeHeader(text);
    label.known = true;
    if (key.isEmpty() || key == u"smtp" || key == u"ex" || key == u"internet") {
        label.own = false; // Outlook's address types say nothing of the contact
        return label;
    }
    static const QStringList homes { QStringLiteral("home"), QStringLiteral("personal"), QStringLiteral("private"),
        QStringLiteral("privat"), QStringLiteral("homefax") };
    static const QStringList works { QStringLiteral("work"), QStringLiteral("business"), QStringLiteral("office"),
        QStringLiteral("workfax"), QStringLiteral("geschaftlich") };
    if (key.contains(u"fax"))
        label.kinds.include(ptFax);
    if (key == u"mobile" || key == u"cell" || key == u"mobil" || key == u"handy")
        label.kinds.include(ptCell);
    if (key == u"pager")
        label.kinds.include(ptPager);
    if (homes.contains(key))
        label.type = ftHome;
    else if (works.contains(key))
        label.type = ftWork;
    else if (key == u"other" || key == u"otherfax" || key == u"main" || !label.kinds.isEmpty())
        label.type = ftOther;
    else
        label.known = false;
    return label;
}

bool isYes(const QString &text)
{
    const QString t = text.trimmed().toLower();
    return t == u"yes" || t == u"true" || t == u"1" || t == u"x" || t == u"ja" || t == u"oui";
}

std::optional<QDate> validDate(int year, int month, int day)
{
    const QDate date(year, month, day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// A birthday as its file writes it: ISO ("1980-04-23", with or without a time), Outlook's
// month/day/year, the locale's short date, day.month.year, and a/b/year where one of a or
// b is above 12. Anything else is not a date.
std::optional<QDate> parseDate(const QString &raw, TInputLayout layout, const TFormatSettings &settings)
{
    QString text = raw.trimmed();
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[T ].*)?$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    static const QRegularExpression triple(QStringLiteral("^(\\d{1,2})([./-])(\\d{1,2})\\2(\\d{4})$"));
    QRegularExpressionMatch m = iso.match(text);
    if (!m.hasMatch())
        m = compact.match(text);
    if (m.hasMatch())
        return validDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    m = triple.match(text);
    if (!m.hasMatch()) {
        // The locale's short date in any other shape, as our cardimex layout writes it
        // ("22 Mar 1980" with the locale's month names), the day and the month with or
        // without a leading zero ("23. April 1980" is not one).
        static const QRegularExpression twoMonthDigits(QStringLiteral("(?<!M)MM(?!M)"));
        static const QRegularExpression twoDayDigits(QStringLiteral("(?<!d)dd(?!d)"));
        QString format = settings.shortDateFormat;
        format.replace(twoMonthDigits, QStringLiteral("M")).replace(twoDayDigits, QStringLiteral("d"));
        QDate d = settings.locale.toDate(text, format);
        if (!d.isValid())
            d = settings.locale.toDate(text, settings.shortDateFormat);
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    const int a = m.captured(1).toInt();
    const int b = m.captured(3).toInt();
    const int year = m.captured(4).toInt();
    const QChar separator = m.captured(2).at(0);
    if (separator == u'.' || a > 12)
        return validDate(year, b, a);
    if (b > 12)
        return validDate(year, a, b);
    // Outlook writes month/day/year whatever its language.
    if (layout == TInputLayout::Outlook && separator == u'/')
        return validDate(year, a, b);
    // Both could be the month: the locale's order decides when it writes this separator.
    const QString &format = settings.shortDateFormat;
    if (format.contains(separator)) {
        const qsizetype day = format.indexOf(u'd');
        const qsizetype month = format.indexOf(u'M');
        const qsizetype y = format.indexOf(u'y');
        if (day >= 0 && month >= 0 && y > day && y > month)
            return day < month ? validDate(year, b, a) : validDate(year, a, b);
    }
    return std::nullopt;
}

bool isZeroDate(const QString &text)
{
    static const QRegularExpression zeros(QStringLiteral("^0+([./-]0+)+$"));
    return zeros.match(text).hasMatch();
}

struct EmailItem
{
    QString address, display, customLabel, parameters, group;
    Label label;
    bool typed = false;
    TvFieldType type = ftOther;
    bool preferred = false;
};

struct PhoneItem
{
    QString number, kindsText, customLabel, parameters, group;
    Label label;
    bool hasLabel = false;
    bool typed = false;
    TvFieldType type = ftOther;
    TvPhoneTypes kinds;
    bool preferred = false;
};

struct AddressItem
{
    QString poBox, extended, street, street3, houseNumber, city, region, postCode, country, formatted, customLabel,
        parameters, group;
    Label label;
    bool typed = false;
    TvFieldType type = ftOther;
    bool preferred = false;
    bool hasParts() const
    {
        return !(poBox.isEmpty() && extended.isEmpty() && street.isEmpty() && street3.isEmpty() && houseNumber.isEmpty()
            && city.isEmpty() && region.isEmpty() && postCode.isEmpty() && country.isEmpty());
    }
};

struct PairItem
{
    QString label, value, extra;
};

// An item of the all layout's further groups (websites, IM, events, related people) or
// of Google's: the fields each fills, by name.
struct GroupItem
{
    QString value, property, type, customLabel, label, service, parameters, group;
    bool typed = false;
    TvFieldType fieldType = ftOther;
    bool preferred = false;
};

// The type a card gives an item, from the all layout's "Home", "Work" (nothing: none).
TvFieldType givenType(const QString &text)
{
    const QString key = NormalizeHeader(text);
    return key == u"home" ? ftHome : key == u"work" ? ftWork : ftOther;
}

// A date value of a table: a whole date, one without a year (--MM-DD), or text. Digits
// and a date's signs alone are a date as written, also one that is no valid date
// (BDAY:19723101): only words are text (BDAY;VALUE=text:circa 1800).
TvPartialDate partialDate(const QString &text)
{
    const TvPartialDate date(text);
    static const QRegularExpression dateSigns(QStringLiteral("^[0-9TZ:.,+-]+$"));
    const bool isDate
        = date.Year() > 0 || date.Month() > 0 || date.Day() > 0 || dateSigns.match(text.trimmed()).hasMatch();
    return isDate ? date : TvPartialDate(text, true);
}

QStringList splitLines(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t.split(u'\n');
}

class RowImporter
{
public:
    RowImporter(const TTable &table, const TImportMapping &mapping, const TFormatSettings &settings,
        std::vector<TTableWarning> &warnings)
        : m_table(table)
        , m_mapping(mapping)
        , m_settings(settings)
        , m_warnings(warnings)
    { }

    // A cell's value: without the apostrophe our CSV writer puts before a text that a
    // spreadsheet would run as a formula ("'+1-800-MYFAX"), and trimmed, but in the all
    // layout, which holds every value as the card has it (" 94043", a note's last line
    // break, an address's country of one space). A cell of blanks is empty elsewhere.
    QString cellValue(QStringView cell) const
    {
        if (m_table.format == TTableFormat::DelimitedText && cell.startsWith(u'\'')
            && CsvField::needsFormulaGuard(cell.mid(1)))
            cell = cell.mid(1);
        if (m_mapping.layout() != TInputLayout::All)
            return cell.trimmed().toString();
        return cell.toString();
    }

    // Fills v from the row; false when no imported column holds a value.
    bool fill(const TTableRow &row, TvContact &v)
    {
        // A row of blanks is no contact (the all layout keeps a blank cell of a row that
        // has values).
        if (row.isBlank())
            return false;
        m_row = &row;
        m_v = &v;
        std::map<int, EmailItem> emails;
        std::map<int, PhoneItem> phones;
        std::map<int, AddressItem> addresses;
        std::map<int, PairItem> socials, websites, customs, relations;
        QStringList notes, categories, lateNotes;
        QString year, month, day;
        std::map<int, QString> laterNicknames, laterTitles, laterRoles;
        std::map<int, std::pair<QString, QStringList>> organizations; // after the first: name, units
        QStringList firstUnits; // the first organisation's units after its first
        std::map<int, QStringList> laterNotes;
        std::map<int, GroupItem> pages, ims, events, related;
        // The properties kept as read, in the order of their first column: name, number,
        // value, and the head of the all layout's "... Property" column.
        struct KeptItem
        {
            QString name;
            int number;
            QString value, head;
        };
        std::vector<KeptItem> kept;
        const auto keptItem = [&kept](const QString &name, int number) -> KeptItem & {
            for (KeptItem &k : kept) {
                if (k.number == number && k.name.compare(name, Qt::CaseInsensitive) == 0)
                    return k;
            }
            kept.push_back({ name, number, {}, {} });
            return kept.back();
        };
        QString photoData, nameAsWritten, fieldParameters;
        bool any = false;
        const qsizetype count = std::min(row.size(), m_mapping.columnCount());
        for (qsizetype i = 0; i < count; ++i) {
            const TImportColumn &c = m_mapping.column(i);
            const QString value = cellValue(row.cell(i));
            // Outlook writes "no date" as a date of zeros: "0/0/00", "0.0.00".
            if (c.field == F::NotImported || value.isEmpty() || (c.field == F::Birthday && isZeroDate(value)))
                continue;
            any = true;
            m_column = i;
            // A typed column is an item of its own; a numbered one shares its group.
            const int group = c.typed && (c.field == F::Phone || c.field == F::Email) ? 100000 + int(i)
                : c.typed                                                             ? 1000 * (c.type + 1) + c.group
                                                                                      : c.group;
            switch (c.field) {
            case F::NotImported:
                break;
            case F::FullName:
                single(&TvContact::FullName, &TvContact::SetFullName, value);
                break;
            case F::NamePrefix:
                single(&TvContact::NamePrefix, &TvContact::SetNamePrefix, value);
                break;
            case F::FirstName:
                single(&TvContact::FirstName, &TvContact::SetFirstName, value);
                break;
            case F::MiddleName:
                single(&TvContact::MiddleName, &TvContact::SetMiddleName, value);
                break;
            case F::LastName:
                single(&TvContact::LastName, &TvContact::SetLastName, value);
                break;
            case F::NameSuffix:
                single(&TvContact::NameSuffix, &TvContact::SetNameSuffix, value);
                break;
            case F::Nickname:
                if (c.group > 1)
                    laterNicknames[c.group] = value;
                else
                    single(&TvContact::NickName, &TvContact::SetNickName, value);
                break;
            case F::SortString:
                single(&TvContact::SortString, &TvContact::SetSortString, value);
                break;
            case F::Company:
                if (c.group > 1)
                    organizations[c.group].first = value;
                else
                    single(&TvContact::Company, &TvContact::SetCompany, value);
                break;
            case F::Department: {
                // The all layout writes an organisation's units one per line.
                const QStringList units
                    = m_mapping.layout() == TInputLayout::All ? splitLines(value) : QStringList { value };
                if (c.group > 1) {
                    organizations[c.group].second = units;
                } else {
                    single(&TvContact::Department, &TvContact::SetDepartment, units.value(0).trimmed());
                    firstUnits << units.mid(1);
                }
                break;
            }
            case F::JobTitle:
                if (c.group > 1)
                    laterTitles[c.group] = value;
                else
                    single(&TvContact::JobTitle, &TvContact::SetJobTitle, value);
                break;
            case F::Profession:
                if (c.group > 1)
                    laterRoles[c.group] = value;
                else
                    single(&TvContact::Profession, &TvContact::SetProfession, value);
                break;
            case F::Website: {
                GroupItem &w = pages[group];
                w.value = value;
                if (c.typed) {
                    w.typed = true;
                    w.fieldType = c.type;
                }
                break;
            }
            case F::WebsiteType:
                pages[group].type = value;
                break;
            case F::WebsitePreferred:
                pages[group].preferred = isYes(value);
                break;
            case F::WebsiteCustomLabel:
                pages[group].customLabel = value;
                break;
            case F::PhoneticFirstName:
            case F::PhoneticMiddleName:
            case F::PhoneticLastName: {
                static const char *const names[]
                    = { "X-PHONETIC-FIRST-NAME", "X-PHONETIC-MIDDLE-NAME", "X-PHONETIC-LAST-NAME" };
                kept.push_back({ QLatin1String(names[int(c.field) - int(F::PhoneticFirstName)]), 0, value, {} });
                break;
            }
            case F::KeptProperty:
            case F::KeptHead: {
                bool head = false;
                if (const auto name = keptProperty(m_mapping.headers().value(i), m_mapping.layout(), &head)) {
                    KeptItem &k = keptItem(name->first, name->second);
                    (head ? k.head : k.value) = value;
                }
                break;
            }
            case F::NameAsWritten:
                nameAsWritten = value;
                break;
            case F::PhotoData:
                photoData = value;
                break;
            case F::FieldParameters:
                fieldParameters = value;
                break;
            case F::EmailParameters:
                emails[group].parameters = value;
                break;
            case F::PhoneParameters:
                phones[group].parameters = value;
                break;
            case F::AddressParameters:
                addresses[group].parameters = value;
                break;
            case F::WebsiteParameters:
                pages[group].parameters = value;
                break;
            case F::ImParameters:
                ims[group].parameters = value;
                break;
            case F::EventParameters:
                events[group].parameters = value;
                break;
            case F::RelatedParameters:
                related[group].parameters = value;
                break;
            case F::EmailGroup:
                emails[group].group = value;
                break;
            case F::PhoneGroup:
                phones[group].group = value;
                break;
            case F::AddressGroup:
                addresses[group].group = value;
                break;
            case F::WebsiteGroup:
                pages[group].group = value;
                break;
            case F::ImGroup:
                ims[group].group = value;
                break;
            case F::EventGroup:
                events[group].group = value;
                break;
            case F::RelatedGroup:
                related[group].group = value;
                break;
            case F::EmailCustomLabel:
                emails[group].customLabel = value;
                break;
            case F::PhoneCustomLabel:
                phones[group].customLabel = value;
                break;
            case F::AddressCustomLabel:
                addresses[group].customLabel = value;
                break;
            case F::ImProperty:
                ims[group].property = value;
                break;
            case F::ImAddress:
            case F::ImValue:
                ims[group].value = value;
                break;
            case F::ImType:
                ims[group].type = value;
                break;
            case F::ImPreferred:
                ims[group].preferred = isYes(value);
                break;
            case F::ImCustomLabel:
                ims[group].customLabel = value;
                break;
            case F::ImLabel:
                ims[group].label = value;
                break;
            case F::ImService:
                ims[group].service = value;
                break;
            case F::EventProperty:
                events[group].property = value;
                break;
            case F::EventDate:
            case F::EventValue:
                events[group].value = value;
                break;
            case F::EventCustomLabel:
                events[group].customLabel = value;
                break;
            case F::EventLabel:
                events[group].label = value;
                break;
            case F::RelatedProperty:
                related[group].property = value;
                break;
            case F::RelatedValue:
                related[group].value = value;
                break;
            case F::RelatedType:
                related[group].type = value;
                break;
            case F::RelatedCustomLabel:
                related[group].customLabel = value;
                break;
            case F::TimeZone:
                single(&TvContact::TimeZone, &TvContact::SetTimeZone, value);
                break;
            case F::PhotoUrl:
                single(&TvContact::PhotoURL, &TvContact::SetPhotoURL, value);
                // A photo by reference: so the writers write it (PHOTO;VALUE=URI).
                if (!m_v->PhotoURL().isEmpty())
                    m_v->SetPhotoEncoding(feExternalURL);
                break;
            case F::Source:
                single(&TvContact::Source, &TvContact::SetSource, value);
                break;
            case F::Uid:
                single(&TvContact::ID, &TvContact::SetID, value);
                break;
            case F::ProductId:
                single(&TvContact::ProdID, &TvContact::SetProdID, value);
                break;
            case F::Birthday: {
                const std::optional<QDate> d = parseDate(value, m_mapping.layout(), m_settings);
                static const QRegularExpression noYear(QStringLiteral("^--\\d\\d-?\\d\\d$"));
                // The all layout writes a birthday with a time or as text as it is, and it and
                // Google one without a year as --MM-DD.
                const bool asWritten = !v.BirthDate().isEmpty() ? false
                    : m_mapping.layout() == TInputLayout::All   ? !d || value.contains(u'T')
                                                                : !d && noYear.match(value).hasMatch();
                // A birthday without its year as lists made by hand write it in the
                // day.month. order ("31.12."): --12-31.
                static const QRegularExpression dayMonth(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.$"));
                const QRegularExpressionMatch dm = d ? QRegularExpressionMatch() : dayMonth.match(value.trimmed());
                if (dm.hasMatch() && v.BirthDate().isEmpty() && v.BirthDay() == 0
                    && QDate(2000, dm.captured(2).toInt(), dm.captured(1).toInt()).isValid())
                    v.SetBirthDate(TvPartialDate(QStringLiteral("--%1-%2")
                                                     .arg(dm.captured(2).toInt(), 2, 10, QLatin1Char('0'))
                                                     .arg(dm.captured(1).toInt(), 2, 10, QLatin1Char('0'))));
                else if (asWritten)
                    v.SetBirthDate(partialDate(value));
                else if (d && v.BirthDay() == 0)
                    v.SetBirthDay(DateTime::fromDate(*d));
                else
                    keepInNote(lateNotes, value, d ? "a second birthday" : "not a date");
                break;
            }
            case F::BirthYear:
                year = value;
                break;
            case F::BirthMonth:
                month = value;
                break;
            case F::BirthDayOfMonth:
                day = value;
                break;
            case F::Notes:
                if (c.group > 1)
                    laterNotes[c.group] = splitLines(value);
                else
                    notes << splitLines(value);
                break;
            case F::Categories:
                categories << splitCategories(value);
                break;
            case F::Latitude:
            case F::Longitude: {
                bool ok = false;
                const double number = value.toDouble(&ok);
                if (!ok) {
                    keepInNote(lateNotes, value, "not a number");
                    break;
                }
                TvGeoLocation &geo = v.GeoLocationRef();
                (c.field == F::Latitude ? geo.Latitude : geo.Longitude) = number;
                break;
            }
            case F::Revision: {
                QDateTime when = QDateTime::fromString(value, Qt::ISODate);
                if (when.isValid())
                    v.SetUpdated(DateTime::fromDateTime(when));
                else
                    notKept(value, "not a date and time");
                break;
            }
            case F::Version:
                if (value == u"2.1")
                    v.SetvCardVersion(vv21);
                else if (value == u"3.0")
                    v.SetvCardVersion(vv30);
                else if (value == u"4.0")
                    v.SetvCardVersion(vv40);
                else
                    notKept(value, "no vCard version");
                break;
            case F::Email:
            case F::EmailLabel:
            case F::EmailPreferred:
            case F::EmailDisplayName: {
                EmailItem &e = emails[group];
                if (c.typed) {
                    e.typed = true;
                    e.type = c.type;
                }
                if (c.field == F::Email)
                    e.address = value;
                else if (c.field == F::EmailLabel)
                    e.label = parseLabel(value);
                else if (c.field == F::EmailPreferred)
                    e.preferred = isYes(value);
                else
                    e.display = value;
                break;
            }
            case F::Phone:
            case F::PhoneLabel:
            case F::PhoneKinds:
            case F::PhonePreferred: {
                PhoneItem &p = phones[group];
                if (c.field == F::Phone) {
                    p.number = value;
                    p.typed = c.typed;
                    p.type = c.type;
                    p.kinds = c.phoneKinds;
                    p.preferred = p.preferred || c.preferred;
                } else if (c.field == F::PhoneLabel) {
                    p.label = parseLabel(value);
                    p.hasLabel = true;
                } else if (c.field == F::PhoneKinds) {
                    p.kindsText = value;
                } else {
                    p.preferred = isYes(value);
                }
                break;
            }
            case F::AddressLabel:
            case F::AddressFormatted:
            case F::AddressPOBox:
            case F::AddressExtended:
            case F::AddressStreet:
            case F::AddressStreet3:
            case F::AddressHouseNumber:
            case F::AddressCity:
            case F::AddressRegion:
            case F::AddressPostCode:
            case F::AddressCountry:
            case F::AddressPreferred: {
                AddressItem &a = addresses[group];
                if (c.typed) {
                    a.typed = true;
                    a.type = c.type;
                }
                QString *part = nullptr;
                switch (c.field) {
                case F::AddressLabel:
                    a.label = parseLabel(value);
                    break;
                case F::AddressPreferred:
                    a.preferred = isYes(value);
                    break;
                case F::AddressFormatted:
                    part = &a.formatted;
                    break;
                case F::AddressPOBox:
                    part = &a.poBox;
                    break;
                case F::AddressExtended:
                    part = &a.extended;
                    break;
                case F::AddressStreet:
                    part = &a.street;
                    break;
                case F::AddressStreet3:
                    part = &a.street3;
                    break;
                case F::AddressHouseNumber:
                    part = &a.houseNumber;
                    break;
                case F::AddressCity:
                    part = &a.city;
                    break;
                case F::AddressRegion:
                    part = &a.region;
                    break;
                case F::AddressPostCode:
                    part = &a.postCode;
                    break;
                default:
                    part = &a.country;
                    break;
                }
                if (part) {
                    if (part->isEmpty())
                        *part = value;
                    else
                        notKept(value, "a second value for one address line");
                }
                break;
            }
            case F::SocialService:
                socials[group].label = value;
                break;
            case F::SocialUser:
                socials[group].extra = value;
                break;
            case F::SocialUrl:
                socials[group].value = value;
                break;
            case F::WebsiteLabel:
                websites[group].label = value;
                break;
            case F::WebsiteValue:
                websites[group].value = value;
                break;
            case F::CustomLabel:
                customs[group].label = value;
                break;
            case F::CustomValue:
                customs[group].value = value;
                break;
            case F::RelationLabel:
                relations[group].label = value;
                break;
            case F::RelationValue:
                relations[group].value = value;
                break;
            case F::Spouse:
            case F::Children:
            case F::Manager:
            case F::Assistant:
            case F::ReferredBy: {
                // As Google writes them: their relation type in lower case, no label.
                static const char *const kinds[] = { "Spouse", "Child", "Manager", "Assistant", "Referred by" };
                PairItem &r = relations[100000 + int(i)];
                r.label = QLatin1String(kinds[int(c.field) - int(F::Spouse)]);
                r.value = value;
                break;
            }
            case F::Gender:
                // The all layout writes GENDER as the card does ("M;he"); the others a word.
                if (m_mapping.layout() == TInputLayout::All)
                    single(&TvContact::Gender, &TvContact::SetGender, value);
                else
                    setGender(value);
                break;
            case F::Anniversary:
                if (isZeroDate(value))
                    break;
                if (const std::optional<QDate> d = parseDate(value, m_mapping.layout(), m_settings)) {
                    TvEvent *event = v.EventsRef().Add();
                    event->Property = QStringLiteral("ANNIVERSARY");
                    event->Date = TvPartialDate(d->toString(Qt::ISODate));
                } else {
                    keepInNote(lateNotes, value, "not a date");
                }
                break;
            }
        }
        if (!any)
            return false;
        m_column = -1;
        if (!year.isEmpty() || !month.isEmpty() || !day.isEmpty()) {
            const std::optional<QDate> d = validDate(year.toInt(), month.toInt(), day.toInt());
            if (d && v.BirthDay() == 0)
                v.SetBirthDay(DateTime::fromDate(*d));
            else {
                lateNotes << QStringLiteral("Birthday: %1-%2-%3").arg(year, month, day);
                warn(QStringLiteral("the birthday %1-%2-%3 is kept in the note (not a date)").arg(year, month, day));
            }
        }
        for (const auto &entry : emails)
            addEmail(entry.second);
        for (const auto &entry : phones)
            addPhone(entry.second);
        for (const auto &entry : addresses)
            addAddress(entry.second);
        for (const auto &entry : socials) {
            const PairItem &s = entry.second;
            TvSocialItem *item = v.SocialProfileRef().Add();
            item->Service = s.label;
            item->User = s.extra;
            item->URI = s.value;
        }
        for (const auto &entry : pages)
            addPage(entry.second);
        for (const auto &entry : websites)
            addWebsite(entry.second);
        for (const auto &entry : laterNicknames)
            v.AddNickName(entry.second);
        for (const auto &entry : laterTitles)
            v.AddJobTitle(entry.second);
        for (const auto &entry : laterRoles)
            v.AddProfession(entry.second);
        m_firstUnits = firstUnits;
        m_organizations.clear();
        for (const auto &entry : organizations)
            m_organizations.append(QStringList { entry.second.first } + entry.second.second);
        for (const auto &entry : customs)
            addCustom(entry.second, lateNotes);
        addOrganizations();
        for (const auto &entry : ims)
            addIm(entry.second);
        for (const auto &entry : events)
            addEvent(entry.second);
        for (const auto &entry : related)
            addRelated(entry.second);
        for (const auto &entry : relations)
            addRelated(entry.second);
        for (const KeptItem &k : kept)
            addKept(k.name, k.value, k.head);
        if (!nameAsWritten.isEmpty())
            v.SetNameAsWritten(nameAsWritten);
        if (!photoData.isEmpty())
            setPhotoData(photoData);
        if (!fieldParameters.isEmpty())
            setFieldParameters(fieldParameters);
        notes << lateNotes;
        QList<QStringList> allNotes;
        if (!notes.isEmpty())
            allNotes.append(notes);
        for (const auto &entry : laterNotes)
            allNotes.append(entry.second);
        if (allNotes.size() == 1)
            v.SetNote(allNotes.front());
        else if (!allNotes.isEmpty())
            v.SetNotes(allNotes);
        if (!categories.isEmpty())
            v.SetCategories(categories);
        return true;
    }

private:
    void warn(const QString &message)
    {
        m_warnings.push_back(
            TTableWarning { m_row->line, lineLabel(m_table, m_row->line) + QStringLiteral(": ") + message });
    }

    QString columnName() const
    {
        const QString h = m_column >= 0 ? m_mapping.headers().value(m_column) : QString();
        return h.isEmpty() ? QStringLiteral("column %1").arg(m_column + 1) : QStringLiteral("\"%1\"").arg(h);
    }

    void notKept(const QString &value, const char *why)
    {
        warn(QStringLiteral("%1 \"%2\" is not kept (%3)").arg(columnName(), value, QLatin1String(why)));
    }

    // A value the contact has no field for is kept in its note, under its header.
    void keepInNote(QStringList &notes, const QString &value, const char *why)
    {
        const QString h = m_mapping.headers().value(m_column);
        notes << (h.isEmpty() ? value : h + QStringLiteral(": ") + value);
        warn(QStringLiteral("%1 \"%2\" is kept in the note (%3)").arg(columnName(), value, QLatin1String(why)));
    }

    void single(const QString &(TvContact::*get)() const, void (TvContact::*set)(QString), const QString &value)
    {
        const QString &current = (m_v->*get)();
        if (current.isEmpty())
            (m_v->*set)(value);
        else if (current != value)
            notKept(value, "the contact has one already");
    }

    QStringList splitCategories(const QString &value) const
    {
        QStringList out;
        QStringList parts;
        const TInputLayout layout = m_mapping.layout();
        if (layout == TInputLayout::All)
            parts = { value };
        else if (value.contains(QLatin1String(" ::: ")) || layout == TInputLayout::Google)
            parts = value.split(QLatin1String(" ::: "));
        else
            parts = value.split(u';');
        for (QString part : parts) {
            part = part.trimmed();
            // Google's own groups: every contact is in "My Contacts" (so named in the
            // older table).
            if (part == u"* myContacts" || part == u"* My Contacts")
                continue;
            if (part.startsWith(QLatin1String("* ")))
                part = part.mid(2);
            if (!part.isEmpty())
                out << part;
        }
        return out;
    }

    // The all layout's items are the card's, each one, also one whose value is empty (its
    // type cell, always written, says that it is there).
    bool allLayout() const { return m_mapping.layout() == TInputLayout::All; }

    void addEmail(const EmailItem &e)
    {
        if (e.address.isEmpty() && !allLayout()) {
            if (!e.display.isEmpty())
                notKept(e.display, "a display name without an address");
            return;
        }
        // Google writes the addresses of one label in one cell: "a@x ::: b@y"; a "* " on
        // the label marks the first as the preferred one.
        const QStringList addresses
            = allLayout() ? QStringList { e.address } : e.address.split(QLatin1String(" ::: "), Qt::SkipEmptyParts);
        for (qsizetype n = 0; n < addresses.size(); ++n) {
            TvEmail *email = m_v->EmailsRef().Add();
            email->EmailAddress = addresses[n].trimmed();
            email->EmailType = e.label.type.value_or(e.typed ? e.type : ftOther);
            email->Preferred = n == 0 && (e.preferred || e.label.preferred);
            // A label that names no type is the item's own (Google's custom labels).
            email->SetLabel(e.label.own ? e.label.text : e.customLabel);
            email->SetParameters(ParametersFromText(e.parameters));
            if (!e.group.isEmpty())
                email->SetGroup(e.group.trimmed());
        }
        // Outlook's display name: "Name (address)", or the address itself.
        if (!e.display.isEmpty() && e.display != e.address) {
            const QString suffix = QStringLiteral(" (") + e.address + u')';
            if (e.display.endsWith(suffix)) {
                if (m_v->FullName().isEmpty())
                    m_v->SetFullName(e.display.chopped(suffix.size()));
            } else if (m_v->FullName().isEmpty()) {
                m_v->SetFullName(e.display);
            } else if (e.display != m_v->FullName()) {
                warn(QStringLiteral("the display name \"%1\" of %2 is not kept").arg(e.display, e.address));
            }
        }
    }

    void addPhone(const PhoneItem &p)
    {
        if (p.number.isEmpty() && !allLayout())
            return;
        // Google writes the numbers of one label in one cell: "1 ::: 2".
        const QStringList numbers
            = allLayout() ? QStringList { p.number } : p.number.split(QLatin1String(" ::: "), Qt::SkipEmptyParts);
        for (qsizetype n = 0; n < numbers.size(); ++n)
            addPhone(p, numbers[n].trimmed(), n == 0);
    }

    void addPhone(const PhoneItem &p, const QString &number, bool first)
    {
        // A spreadsheet that showed a number in its column as "4.93012E+11" saved it so:
        // its last digits are gone from the file. Kept as written, and the user told.
        static const QRegularExpression exponent(
            QStringLiteral("^\\d[.,]\\d+E\\+\\d+$"), QRegularExpression::CaseInsensitiveOption);
        if (exponent.match(number).hasMatch())
            warn(QStringLiteral("the telephone number \"%1\" is written with an exponent: the spreadsheet that "
                                "saved the list lost its digits; format the column as text there and save again")
                     .arg(number));
        TvPhone *phone = m_v->PhoneNumbersRef().Add();
        phone->PhoneNumber = number;
        phone->FieldType = p.typed ? p.type : ftOther;
        phone->PhoneType = p.kinds;
        phone->Preferred = first && (p.preferred || p.label.preferred);
        phone->SetLabel(p.hasLabel && p.label.own ? p.label.text : p.customLabel);
        phone->SetParameters(ParametersFromText(p.parameters));
        if (!p.group.isEmpty())
            phone->SetGroup(p.group.trimmed());
        if (p.hasLabel) {
            if (p.label.type)
                phone->FieldType = *p.label.type;
            for (int k = ptText; k <= ptTextPhone; ++k) {
                if (p.label.kinds.contains(TvPhoneType(k)))
                    phone->PhoneType.include(TvPhoneType(k));
            }
        }
        if (!p.kindsText.isEmpty()) {
            static const char *const names[] = { "text", "voice", "fax", "cell", "video", "pager", "textphone" };
            TvPhoneTypes kinds;
            for (const QString &name : p.kindsText.split(u',', Qt::SkipEmptyParts)) {
                bool found = false;
                for (int k = ptText; k <= ptTextPhone; ++k) {
                    if (name.trimmed().compare(QLatin1String(names[k]), Qt::CaseInsensitive) == 0) {
                        kinds.include(TvPhoneType(k));
                        found = true;
                    }
                }
                if (!found && first)
                    warn(QStringLiteral("the kind \"%1\" of %2 is not kept").arg(name, p.number));
            }
            phone->PhoneType = kinds;
        }
    }

    void addAddress(const AddressItem &a)
    {
        if (!a.hasParts() && a.formatted.isEmpty() && !allLayout())
            return;
        TvAddress *address = m_v->AddressesRef().Add();
        address->POBox = a.poBox;
        address->Number = a.extended;
        const QString street = a.houseNumber.isEmpty() ? a.street
            : a.street.isEmpty()                       ? a.houseNumber
                                                       : a.street + u' ' + a.houseNumber;
        address->Street = a.street3.isEmpty() ? street : street.isEmpty() ? a.street3 : street + u'\n' + a.street3;
        address->City = a.city;
        address->Region = a.region;
        address->PostCode = a.postCode;
        address->Country = a.country;
        address->AddressType = a.label.type.value_or(a.typed ? a.type : ftOther);
        address->Preferred = a.preferred || a.label.preferred;
        address->SetLabel(a.label.own ? a.label.text : a.customLabel);
        address->SetParameters(ParametersFromText(a.parameters));
        if (!a.group.isEmpty())
            address->SetGroup(a.group.trimmed());
        if (a.formatted.isEmpty())
            return;
        // An address written only as text (a list's "Address" column, Gmail's section
        // address) is its street: a phone shows an address's parts, not its label.
        const QString formatted = QString(a.formatted).replace(QLatin1String("\r\n"), QLatin1String("\n"));
        if (!a.hasParts() && m_mapping.layout() != TInputLayout::All)
            address->Street = formatted;
        // The envelope form is kept unless it is what the parts give anyway (Google
        // writes both); our all table keeps the label as given.
        if (m_mapping.layout() == TInputLayout::All || FormattedAddress(*address) != formatted)
            address->MailingLabel = splitLines(a.formatted);
    }

    void addWebsite(const PairItem &w)
    {
        if (w.value.isEmpty())
            return;
        static const QStringList pages { QString(), QStringLiteral("homepage"), QStringLiteral("home"),
            QStringLiteral("work"), QStringLiteral("other"), QStringLiteral("blog"), QStringLiteral("profile"),
            QStringLiteral("ftp") };
        QString label = w.label;
        const bool preferred = label.startsWith(QLatin1String("* "));
        if (preferred)
            label = label.mid(2);
        const QString key = NormalizeHeader(label);
        if (pages.contains(key)) {
            // A web page: home and work are the URL's type; a blog, a profile, "Other" ...
            // its label, as written.
            TvWebsite *website = addUrl(w.value, key == u"home" ? ftHome : key == u"work" ? ftWork : ftOther);
            if (website)
                website->Preferred = preferred;
            if (website && key != u"home" && key != u"work" && !label.isEmpty())
                website->SetLabel(label);
            return;
        }
        // A website labelled with a service is a profile there.
        TvSocialItem *item = m_v->SocialProfileRef().Add();
        item->Service = label;
        item->URI = w.value;
    }

    // A website of the all layout's or a plain "Website" column.
    void addPage(const GroupItem &w)
    {
        if (w.value.isEmpty() && !allLayout())
            return;
        // The all layout's URLs are the card's, each one; a list's the same one twice once.
        const TvFieldType type = w.typed ? w.fieldType : givenType(w.type);
        TvWebsite *website = m_mapping.layout() == TInputLayout::All ? m_v->AddWebsite(w.value) : addUrl(w.value, type);
        if (!website)
            return;
        website->WebsiteType = type;
        website->Preferred = w.preferred;
        website->SetLabel(w.customLabel);
        website->SetParameters(ParametersFromText(w.parameters));
        if (!w.group.isEmpty())
            website->SetGroup(w.group.trimmed());
    }

    // The first organisation's further units and the further organisations, once the
    // first is known (its columns, or Google's custom fields).
    void addOrganizations()
    {
        if (m_firstUnits.isEmpty() && m_organizations.isEmpty())
            return;
        QList<QStringList> organizations = m_v->Organizations();
        if (organizations.isEmpty())
            organizations.append(QStringList { QString() });
        if (!m_firstUnits.isEmpty()) {
            if (organizations[0].size() < 2)
                organizations[0].append(QString());
            organizations[0] << m_firstUnits;
        }
        organizations << m_organizations;
        m_v->SetOrganizations(organizations);
    }

    void addIm(const GroupItem &x)
    {
        if (x.value.isEmpty() && !(allLayout() && !x.property.isEmpty()))
            return;
        TvImpp *im = m_v->ImppsRef().Add();
        if (!x.property.isEmpty()) {
            // The all layout's: the property and its value as the card wrote them.
            im->Property = x.property;
            im->Address = x.value;
            im->ImppType = givenType(x.type);
            im->Preferred = x.preferred;
            im->SetLabel(x.customLabel);
            im->SetParameters(ParametersFromText(x.parameters));
            if (!x.group.isEmpty())
                im->SetGroup(x.group.trimmed());
            return;
        }
        // Google's: a service and a handle.
        im->Property = QStringLiteral("IMPP");
        im->Address = ImppAddress(x.service, x.value);
        const Label label = parseLabel(x.label);
        im->Preferred = label.preferred;
        if (label.type && label.kinds.isEmpty() && NormalizeHeader(x.label) != u"other")
            im->ImppType = *label.type;
        else if (!x.label.isEmpty())
            im->SetLabel(x.label.startsWith(QLatin1String("* ")) ? x.label.mid(2) : x.label);
    }

    void addEvent(const GroupItem &x)
    {
        if (x.value.isEmpty() && !(allLayout() && !x.property.isEmpty()))
            return;
        TvEvent *event = m_v->EventsRef().Add();
        if (!x.value.isEmpty())
            event->Date = partialDate(x.value);
        if (!x.property.isEmpty()) {
            event->Property = x.property;
            event->SetLabel(x.customLabel);
            event->SetParameters(ParametersFromText(x.parameters));
            if (!x.group.isEmpty())
                event->SetGroup(x.group.trimmed());
            return;
        }
        // Google's: its label names the event; an anniversary is the card's own.
        const QString key = NormalizeHeader(x.label);
        if (key == u"anniversary") {
            event->Property = QStringLiteral("ANNIVERSARY");
        } else {
            event->Property = QStringLiteral("X-ABDATE");
            if (key != u"other")
                event->SetLabel(x.label);
        }
    }

    // A related person of the all layout's: its property, type and label as the card
    // wrote them.
    void addRelated(const GroupItem &x)
    {
        if (x.value.isEmpty() && !(allLayout() && !x.property.isEmpty()))
            return;
        TvRelated *r = m_v->RelatedRef().Add();
        r->Value = x.value;
        r->Property = x.property.isEmpty() ? QStringLiteral("RELATED") : x.property;
        r->RelationType = x.type;
        r->SetLabel(x.customLabel);
        r->SetParameters(ParametersFromText(x.parameters));
        if (!x.group.isEmpty())
            r->SetGroup(x.group.trimmed());
    }

    // A property kept as read: its value under its name, and in the all layout's table
    // its head as read ("item1.X-ABADR;TYPE=home", ";ENCODING=b" on base64 data), which
    // also brings back one of an empty value.
    void addKept(const QString &name, const QString &value, const QString &head)
    {
        TvProperty *property = m_v->OtherPropertiesRef().Add();
        property->Header = name;
        property->Value = value;
        if (head.isEmpty())
            return;
        TvProperty read;
        read.Header = head.trimmed();
        if (read.Name().compare(name, Qt::CaseInsensitive) != 0) {
            warn(QStringLiteral("the head \"%1\" of %2 names another property, and is not kept").arg(head, name));
            return;
        }
        TvParameters parameters = read.Parameters();
        const qsizetype before = parameters.size();
        parameters.removeIf([property](const TvParameter &parameter) {
            if (parameter.Name.compare(QLatin1String("ENCODING"), Qt::CaseInsensitive) != 0)
                return false;
            const QString encoding = parameter.Value.trimmed();
            property->Base64 = property->Base64 || encoding.compare(QLatin1String("b"), Qt::CaseInsensitive) == 0
                || encoding.compare(QLatin1String("BASE64"), Qt::CaseInsensitive) == 0;
            return true;
        });
        property->Header
            = parameters.size() == before ? read.Header : TvProperty::MakeHeader(read.Group(), read.Name(), parameters);
    }

    // The all layout's "Field Parameters": a line per property, its name and parameters.
    void setFieldParameters(const QString &value)
    {
        for (const QString &line : splitLines(value)) {
            TvProperty read;
            read.Header = line.trimmed();
            const QString name = read.Name().toUpper();
            if (read.Header.isEmpty())
                continue;
            if (!OneValueProperties().contains(name) || !read.Group().isEmpty()) {
                notKept(line, "no property whose parameters the contact keeps");
                continue;
            }
            m_v->SetFieldParameters(name, read.Parameters());
        }
    }

    // The all layout's inline photo: a data: URI of a picture, or of data of no known
    // kind, kept as base64 text for the writer as the vCard reader keeps it.
    void setPhotoData(const QString &value)
    {
        QStringView data = QStringView(value).trimmed();
        std::optional<TvImageType> type;
        const qsizetype comma = data.indexOf(u',');
        const bool dataUri = data.startsWith(QLatin1String("data:"), Qt::CaseInsensitive) && comma > 0
            && data.first(comma).endsWith(QLatin1String(";base64"), Qt::CaseInsensitive);
        if (dataUri) {
            const QStringView mediaType = data.sliced(5, comma - 5 - 7);
            static const char *const types[] = { "image/gif", "image/jpeg", "image/png" };
            for (int t = itGIF; t <= itPNG; ++t) {
                if (mediaType.compare(QLatin1String(types[t]), Qt::CaseInsensitive) == 0)
                    type = TvImageType(t);
            }
            data = data.sliced(comma + 1);
        }
        const QByteArray bytes = Base64Decode(data);
        const TGraphicKind kind = DetectGraphicClass(bytes);
        m_v->SetPhotoEncoding(feInternalBase64);
        if (type)
            m_v->SetPhotoType(*type);
        if (kind != TGraphicKind::None) {
            m_v->PhotoRef().setData(bytes, kind);
            return;
        }
        // A data: URI of another media type is kept whole, as the reader keeps it.
        m_v->SetPhotoStr(dataUri && type ? data.toString() : value.trimmed());
    }

    // Outlook's gender in its words ("Male", "Weiblich"); "Unspecified" says nothing, and
    // any other word is the gender's identity text (GENDER:;word).
    void setGender(const QString &value)
    {
        const QString key = NormalizeHeader(value);
        static const QStringList males { QStringLiteral("male"), QStringLiteral("m"), QStringLiteral("mannlich") };
        static const QStringList females { QStringLiteral("female"), QStringLiteral("f"), QStringLiteral("weiblich") };
        static const QStringList none { QStringLiteral("unspecified"), QStringLiteral("keineangabe") };
        if (none.contains(key))
            return;
        const QString gender = males.contains(key) ? QStringLiteral("M")
            : females.contains(key)                ? QStringLiteral("F")
                                                   : u';' + value;
        if (m_v->Gender().isEmpty())
            m_v->SetGender(gender);
        else if (m_v->Gender() != gender)
            notKept(value, "the contact has one already");
    }

    // A related person by name: RELATED;TYPE=spouse;VALUE=text (a name, not a URI); the
    // label in lower case is the relation ("Spouse", "Mother", "Referred by").
    void addRelated(const PairItem &r)
    {
        if (r.value.isEmpty())
            return;
        TvRelated *related = m_v->RelatedRef().Add();
        related->Property = QStringLiteral("RELATED");
        related->Value = r.value;
        QString label = r.label.trimmed();
        if (label.startsWith(QLatin1String("* ")))
            label = label.mid(2);
        related->RelationType = label.toLower();
        related->SetParameters({ TvParameter { QStringLiteral("VALUE"), QStringLiteral("text") } });
        // A label in other letters than Google's own ("Spouse") is kept as written too.
        if (!label.isEmpty() && label != label.left(1).toUpper() + label.mid(1).toLower())
            related->SetLabel(label);
    }

    // Every URL is kept, in the order read; the same one twice with the same type once.
    TvWebsite *addUrl(const QString &url, TvFieldType type)
    {
        for (const TvWebsite *w : m_v->Websites()) {
            if (w->URL == url && w->WebsiteType == type)
                return nullptr;
        }
        TvWebsite *website = m_v->AddWebsite(url);
        website->WebsiteType = type;
        return website;
    }

    void addCustom(const PairItem &x, QStringList &notes)
    {
        if (x.value.isEmpty())
            return;
        const QString key = NormalizeHeader(x.label);
        if (key == u"role")
            m_v->AddProfession(x.value);
        else if (key == u"nickname")
            m_v->AddNickName(x.value);
        else if (key == u"jobtitle")
            m_v->AddJobTitle(x.value);
        else if (key == u"department")
            m_firstUnits << x.value;
        else if (key == u"organization")
            m_organizations << splitLines(x.value);
        else if (key == u"gender" && m_v->Gender().isEmpty())
            m_v->SetGender(x.value);
        else if (key == u"birthday" && m_v->BirthDate().isEmpty())
            m_v->SetBirthDate(TvPartialDate(x.value, true));
        else if (const auto kept = keptProperty(x.label, TInputLayout::All); kept && kept->second == 1) {
            // A property the card kept as read, under its name.
            TvProperty *property = m_v->OtherPropertiesRef().Add();
            property->Header = kept->first;
            property->Value = x.value;
        } else if (key == u"sortstring" && m_v->SortString().isEmpty())
            m_v->SetSortString(x.value);
        else if (key == u"timezone" && m_v->TimeZone().isEmpty())
            m_v->SetTimeZone(x.value);
        else if (key == u"source" && m_v->Source().isEmpty())
            m_v->SetSource(x.value);
        else if (key == u"uid" && m_v->ID().isEmpty())
            m_v->SetID(x.value);
        else if (key == u"geo" && x.value.startsWith(QLatin1String("geo:"))) {
            const QStringList parts = x.value.mid(4).split(u',');
            bool okLat = false, okLon = false;
            const double lat = parts.value(0).toDouble(&okLat);
            const double lon = parts.value(1).toDouble(&okLon);
            if (okLat && okLon) {
                m_v->GeoLocationRef().Latitude = lat;
                m_v->GeoLocationRef().Longitude = lon;
            } else {
                notes << x.label + QStringLiteral(": ") + x.value;
            }
        } else {
            // A custom field has no place of its own in a card: the note keeps it.
            notes << (x.label.isEmpty() ? x.value : x.label + QStringLiteral(": ") + x.value);
        }
    }

    QStringList m_firstUnits; // the first organisation's units after its first
    QList<QStringList> m_organizations; // the organisations after the first
    const TTable &m_table;
    const TImportMapping &m_mapping;
    const TFormatSettings &m_settings;
    std::vector<TTableWarning> &m_warnings;
    const TTableRow *m_row = nullptr;
    TvContact *m_v = nullptr;
    qsizetype m_column = -1;
};

} // namespace

QString NormalizeHeader(const QString &header)
{
    const QString decomposed = header.normalized(QString::NormalizationForm_KD).toCaseFolded();
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c == u'ß')
            out += QLatin1String("ss");
        else if (c == u'ł')
            out += u'l';
        else if (c == u'ø')
            out += u'o';
        else if (c == u'đ')
            out += u'd';
        else if (c.isLetterOrNumber())
            out += c;
    }
    return out;
}

QStringList InputLayoutNames()
{
    QStringList names;
    for (size_t i = 1; i < std::size(layoutNames); ++i)
        names << QLatin1String(layoutNames[i]);
    return names;
}

QString InputLayoutName(TInputLayout layout)
{
    return QLatin1String(layoutNames[size_t(layout)]);
}

std::optional<TInputLayout> InputLayoutByName(const QString &name)
{
    for (size_t i = 1; i < std::size(layoutNames); ++i) {
        if (name.trimmed().compare(QLatin1String(layoutNames[i]), Qt::CaseInsensitive) == 0)
            return TInputLayout(i);
    }
    return std::nullopt;
}

TImportMapping TImportMapping::fromHeader(
    const QStringList &header, qsizetype columnCount, std::optional<TInputLayout> layout)
{
    TImportMapping mapping;
    mapping.m_headers = header;
    if (header.isEmpty() && layout)
        mapping.m_headers = positionalHeader(*layout, columnCount);
    while (mapping.m_headers.size() < columnCount)
        mapping.m_headers.append(QString());
    mapping.m_layout = layout ? *layout : detectLayout(mapping.m_headers);
    mapping.m_columns.resize(size_t(std::max<qsizetype>(columnCount, 0)));
    for (qsizetype i = 0; i < columnCount; ++i) {
        bool head = false;
        int number = 0;
        // A head column's header may be one of a group of ours ("IM 1 Property").
        if (const auto kept = keptProperty(mapping.m_headers.at(i), mapping.m_layout, &head);
            kept && !(head && lookUp(mapping.m_headers.at(i), &number))) {
            TImportColumn column = plain(head ? F::KeptHead : F::KeptProperty);
            column.group = kept->second;
            mapping.m_columns[size_t(i)] = column;
            continue;
        }
        const std::vector<Candidate> *list = lookUp(mapping.m_headers.at(i), &number);
        if (!list)
            continue;
        TImportColumn column = choose(*list, mapping.m_layout)->column;
        column.group = std::max(number, 1);
        mapping.m_columns[size_t(i)] = column;
    }
    return mapping;
}

void TImportMapping::applyUserMapping(const QString &map)
{
    for (const QString &pair : map.split(u',', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.lastIndexOf(u'=');
        if (eq <= 0)
            throw EImportError(QStringLiteral("the column mapping \"%1\" is not Header=field").arg(pair.trimmed()));
        const QString header = pair.left(eq).trimmed();
        const QString name = pair.mid(eq + 1).trimmed();
        std::optional<TImportColumn> column = columnForName(name);
        if (!column)
            throw EImportError(QStringLiteral("\"%1\" is not a field to import into; the fields are: %2")
                                   .arg(name, fieldNames().join(QLatin1String(", "))));
        qsizetype index = -1;
        const QString key = NormalizeHeader(header);
        for (qsizetype i = 0; i < columnCount(); ++i) {
            if (!key.isEmpty() && NormalizeHeader(m_headers.value(i)) == key) {
                index = i;
                break;
            }
        }
        bool isNumber = false;
        const int number = header.toInt(&isNumber);
        if (index < 0 && isNumber && number >= 1 && number <= columnCount())
            index = number - 1;
        if (index < 0) {
            // Name the columns there are: the usual cause is a typing error.
            QStringList named;
            for (const QString &h : m_headers) {
                if (!h.trimmed().isEmpty())
                    named << QLatin1Char('"') + h + QLatin1Char('"');
            }
            const QString columns = named.isEmpty()
                ? QStringLiteral("; it has no header row: name a column by its number (1 is the first)")
                : QStringLiteral("; its columns are %1").arg(named.join(QLatin1String(", ")));
            throw EImportError(QStringLiteral("the table has no column \"%1\"%2").arg(header, columns));
        }
        setColumn(index, *column);
    }
}

void TImportMapping::setColumn(qsizetype index, const TImportColumn &column)
{
    if (index < 0 || index >= columnCount())
        return;
    TImportColumn c = column;
    c.group = std::max(c.group, 1);
    m_columns[size_t(index)] = c;
}

QStringList TImportMapping::fieldNames()
{
    QStringList names;
    for (const FieldName &n : fieldNameTable())
        names << QLatin1String(n.name);
    names << QStringLiteral("none");
    return names;
}

std::optional<TImportColumn> TImportMapping::columnForName(const QString &name)
{
    const QString n = name.trimmed();
    if (n.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return TImportColumn {};
    for (const FieldName &f : fieldNameTable()) {
        if (n.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return f.column;
    }
    return std::nullopt;
}

QString TImportMapping::nameOf(const TImportColumn &column)
{
    TImportColumn c = column;
    c.group = 0;
    for (const FieldName &f : fieldNameTable()) {
        TImportColumn k = f.column;
        k.group = 0;
        if (k == c)
            return QLatin1String(f.name);
    }
    return column.field == F::NotImported ? QStringLiteral("none") : QString();
}

namespace {

// The contact of one data row, or null when no imported column holds a value (a row
// that is not blank is then named in a warning).
std::unique_ptr<TvContact> importRow(
    RowImporter &importer, const TTable &table, const TTableRow &row, std::vector<TTableWarning> &warnings)
{
    auto contact = std::make_unique<TvContact>();
    if (importer.fill(row, *contact))
        return contact;
    if (!row.isBlank())
        warnings.push_back(TTableWarning {
            row.line, lineLabel(table, row.line) + QStringLiteral(": no imported column holds a value; row skipped") });
    return nullptr;
}

// The contact as a card keeps it: a copy of the one a row filled.
void copyContact(TvContact &to, const TvContact &from)
{
    to.Assign(&from);
    to.SetPhotoStr(from.PhotoStr()); // which Assign leaves as it is
}

// The header (or "Column N") of a column left out that holds a value.
QString leftOutName(const TImportMapping &mapping, qsizetype column)
{
    const QString h = mapping.headers().value(column);
    return h.isEmpty() ? QStringLiteral("Column %1").arg(column + 1) : h;
}

// The contacts of the table's rows; with releasing (the table itself, owned by the
// caller) each row's text goes once its contact is made, so that the table and the
// contacts are not held whole at the same time.
TImportOutcome importRows(const TTable &table, const TImportMapping &mapping, TvCard &card,
    const TFormatSettings &settings, TTable *releasing)
{
    TImportOutcome outcome;
    // The columns left out that hold a value.
    for (qsizetype i = 0; i < mapping.columnCount(); ++i) {
        if (mapping.column(i).field != F::NotImported)
            continue;
        for (size_t r = size_t(table.firstDataRow()); r < table.rows.size(); ++r) {
            if (!table.rows[r].cell(i).trimmed().isEmpty()) {
                outcome.leftOut << leftOutName(mapping, i);
                break;
            }
        }
    }
    RowImporter importer(table, mapping, settings, outcome.warnings);
    for (size_t r = size_t(table.firstDataRow()); r < table.rows.size(); ++r) {
        const TTableRow &row = table.rows[r];
        const std::unique_ptr<TvContact> contact = importRow(importer, table, row, outcome.warnings);
        if (!contact)
            continue;
        copyContact(*card.vContacts().Add(), *contact);
        outcome.lines.push_back(row.line);
        if (releasing) {
            const qsizetype line = row.line;
            releasing->rows[r] = TTableRow();
            releasing->rows[r].line = line;
        }
    }
    return outcome;
}

} // namespace

TImportOutcome importContacts(
    const TTable &table, const TImportMapping &mapping, TvCard &card, const TFormatSettings &settings)
{
    return importRows(table, mapping, card, settings, nullptr);
}

namespace {

// How many of a row's cells are header words.
int headerWordCount(const TTableRow &row)
{
    int count = 0;
    for (qsizetype i = 0; i < row.size(); ++i) {
        int number = 0;
        if (lookUp(row.cell(i).toString(), &number))
            ++count;
    }
    return count;
}

// Of a row's cells, how many hold something and how many are header words.
struct RowHeaderWords
{
    qsizetype filled = 0;
    int words = 0;
};
RowHeaderWords countHeaderWords(const TTableRow &row)
{
    RowHeaderWords count;
    for (qsizetype i = 0; i < row.size(); ++i)
        count.filled += row.cell(i).trimmed().isEmpty() ? 0 : 1;
    count.words = headerWordCount(row);
    return count;
}

// A header row: three header words at least, and they are most of its cells (a row of
// data may hold a word or two such as "Home" or "Mobile"); or a short list's two or more
// cells that are all header words ("Name,Phone" under a title line).
bool looksLikeHeader(const TTableRow &row)
{
    const RowHeaderWords count = countHeaderWords(row);
    return (count.words >= 3 && 2 * count.words >= count.filled) || (count.words >= 2 && count.words == count.filled);
}

// The first row of a list names its columns when most of its cells are header words
// ("First Name,Last Name"), whatever the rows below look like.
bool namesColumns(const TTableRow &row)
{
    const RowHeaderWords count = countHeaderWords(row);
    return count.words > 0 && 2 * count.words >= count.filled;
}

// Whether a user mapping names every column by its number ("1=full-name,3=phone").
bool mapsByNumbersOnly(const QString &map)
{
    const QStringList pairs = map.split(u',', Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        bool isNumber = false;
        pair.left(pair.lastIndexOf(u'=')).trimmed().toInt(&isNumber);
        if (!isNumber)
            return false;
    }
    return !pairs.isEmpty();
}

// A note above the header row (LinkedIn's Connections.csv opens with "Notes:" and a
// sentence about missing e-mail addresses): when one of the first ten rows looks like a
// header and the first row names no two columns, the rows above it are dropped and the
// user is told. The header's line and width then come back.
struct HeaderBelowText
{
    qsizetype line = 0, width = 0;
};
std::optional<HeaderBelowText> skipTextAboveHeader(
    TTable &table, const TImportOptions &options, std::vector<TTableWarning> &warnings)
{
    if (options.table.header == TTableHeader::Absent || table.rows.size() < 2)
        return std::nullopt;
    const int first = headerWordCount(table.rows.front());
    if (first >= 2)
        return std::nullopt;
    const size_t limit = std::min<size_t>(table.rows.size(), 10);
    size_t k = 1;
    while (k < limit && !looksLikeHeader(table.rows[k]))
        ++k;
    if (k == limit)
        return std::nullopt;
    const HeaderBelowText header { table.rows[k].line, table.rows[k].size() };
    warnings.push_back(TTableWarning { 1,
        QStringLiteral("%1, lines 1-%2: the text above the header row is not read as contacts")
            .arg(table.sourceName)
            .arg(header.line - 1) });
    table.rows.erase(table.rows.begin(), table.rows.begin() + qsizetype(k));
    table.hasHeader = true;
    return header;
}

// The reader compared each row's width with the note's above the header: those warnings
// are void for the rows as wide as the header. width(line) is the width of the row kept
// that begins on line, or -1 for none.
std::vector<TTableWarning> withoutVoidWidthWarnings(const std::vector<TTableWarning> &warnings,
    const HeaderBelowText &header, const std::function<qsizetype(qsizetype)> &width)
{
    std::vector<TTableWarning> kept;
    for (const TTableWarning &w : warnings) {
        if (w.line < header.line)
            continue;
        if (width(w.line) == header.width && w.message.contains(QLatin1String("where the first row has")))
            continue;
        kept.push_back(w);
    }
    return kept;
}

// What a table's first rows decide before a contact is made: the text above the header
// dropped, whether the first row is the header, and the mapping. Throws EImportError
// where no contact can be made.
struct PreparedTable
{
    TImportMapping mapping;
    std::vector<TTableWarning> aboveHeader;
    std::optional<HeaderBelowText> headerBelowText;
};
PreparedTable prepareTable(TTable &table, const TImportOptions &options)
{
    PreparedTable prepared;
    TImportMapping &mapping = prepared.mapping;
    if (table.rows.empty())
        throw EImportError(table.sheetName.isEmpty()
                ? QStringLiteral("%1: the list is empty").arg(table.sourceName)
                : QStringLiteral("%1: the sheet \"%2\" is empty").arg(table.sourceName, table.sheetName));
    prepared.headerBelowText = skipTextAboveHeader(table, options, prepared.aboveHeader);
    // The reader judges a header by its shape only: above rows of text alike ("First
    // Name,Last Name" over "Ann,One") it sees none. A first row of header words is one.
    if (!table.hasHeader && table.headerDetected)
        table.hasHeader = namesColumns(table.rows.front());
    // A list mapped by column numbers alone whose first row holds no header word: that row
    // is its first contact ("Jane Roe,Jane,Roe" has the shape of a row of labels).
    if (table.hasHeader && table.headerDetected && mapsByNumbersOnly(options.userMapping)
        && headerWordCount(table.rows.front()) == 0)
        table.hasHeader = false;
    const TTableRow *header = table.header();
    mapping = TImportMapping::fromHeader(header ? header->cells() : QStringList(), table.columnCount, options.layout);
    if (!options.userMapping.isEmpty()) {
        try {
            mapping.applyUserMapping(options.userMapping);
        } catch (const EImportError &e) {
            throw EImportError(table.sourceName + QStringLiteral(": ") + e.message());
        }
    }
    auto anyImported = [&mapping] {
        for (qsizetype i = 0; i < mapping.columnCount(); ++i) {
            if (mapping.column(i).field != F::NotImported)
                return true;
        }
        return false;
    };
    // A first row taken for a header that names nothing, in a list whose layout is given:
    // it was the first contact ("Jane Roe,Jane,Roe" looks like a header row).
    if (!anyImported() && options.layout && table.hasHeader && table.headerDetected && options.userMapping.isEmpty()) {
        table.hasHeader = false;
        mapping = TImportMapping::fromHeader(QStringList(), table.columnCount, options.layout);
    }
    // The google, all and yahoo tables have as many numbered columns as their data needs:
    // without the header row nobody can tell which column is which.
    if (!anyImported() && options.layout && !table.hasHeader
        && positionalHeader(*options.layout, table.columnCount).isEmpty())
        throw EImportError(QStringLiteral("%1: the list has no header row, and the %2 layout has no fixed column "
                                          "order to read it by; add the header row or name the columns with "
                                          "--map \"1=field,2=field,...\"")
                               .arg(table.sourceName, InputLayoutName(*options.layout)));
    if (!anyImported()) {
        // Headers in another code page than the one the text was read in look like
        // "Èìÿ": say which one it was, and how to choose another.
        const QString codePage = table.format == TTableFormat::DelimitedText && !table.encoding.isEmpty()
                && !table.encoding.startsWith(QLatin1String("UTF"), Qt::CaseInsensitive)
            ? QStringLiteral(" (the file was read as %1; give its code page with --input-encoding if its "
                             "headers are not as written)")
                  .arg(table.encoding)
            : QString();
        throw EImportError(QStringLiteral("%1: no column is recognised as a contact field; name the columns with "
                                          "--map \"Header=field,...\" or give --input-layout%2")
                               .arg(table.sourceName, codePage));
    }
    return prepared;
}

} // namespace

TImportResult importTable(TTable table, const TImportOptions &options, TvCard &card)
{
    TImportResult result;
    PreparedTable prepared = prepareTable(table, options);
    result.mapping = std::move(prepared.mapping);
    if (prepared.headerBelowText)
        table.warnings = withoutVoidWidthWarnings(table.warnings, *prepared.headerBelowText, [&table](qsizetype line) {
            const auto row = std::find_if(
                table.rows.begin(), table.rows.end(), [line](const TTableRow &r) { return r.line == line; });
            return row == table.rows.end() ? qsizetype(-1) : row->size();
        });
    TImportOutcome outcome
        = importRows(table, result.mapping, card, options.settings, options.keepRows ? nullptr : &table);
    result.lines = std::move(outcome.lines);
    result.leftOut = std::move(outcome.leftOut);
    result.warnings = std::move(prepared.aboveHeader);
    result.warnings.insert(result.warnings.end(), table.warnings.begin(), table.warnings.end());
    result.warnings.insert(result.warnings.end(), outcome.warnings.begin(), outcome.warnings.end());
    result.table = std::move(table);
    return result;
}

TImportResult importFile(const QString &path, const TImportOptions &options, TvCard &card)
{
    return importTable(readTable(path, options.table), options, card);
}

namespace {

// An address list imported as its rows are read: the first rows are held until they
// decide the header and the mapping as prepareTable decides them over the whole table,
// then each row becomes its contact, handed to the sink, and is gone. What the rest of
// the table could change (a wider row that the mapping did not count with) is checked
// at the end; where the table reads otherwise than held, or the first rows give no
// contact, finish() says so and the caller imports the table held, as importFile does,
// so that every message and every contact is the same either way.
class StreamedImport final : public TTableRowVisitor
{
public:
    StreamedImport(const TImportOptions &options, TContactSink &sink)
        : m_options(options)
        , m_sink(sink)
    { }

    void row(const TTable &table, TTableRow &&row) override
    {
        if (m_fallback)
            return;
        if (m_decided) {
            importDataRow(row);
            return;
        }
        if (m_head.rows.empty()) {
            m_head.sourceName = table.sourceName;
            m_head.format = table.format;
            m_head.separator = table.separator;
            m_head.encoding = table.encoding;
            m_head.sheetNames = table.sheetNames;
            m_head.sheetName = table.sheetName;
        }
        m_head.rows.push_back(std::move(row));
        // The rows that decide the header, and a few more that a note above it takes.
        if (qsizetype(m_head.rows.size()) >= HeaderDetectionRows + 10)
            decide(nullptr);
    }

    void rewind() override
    {
        m_head = TTable();
        m_prepared = TTable();
        m_preparation.reset();
        m_importer.reset();
        m_warnings.clear();
        m_lines.clear();
        m_hasValue.clear();
        m_widths.clear();
        m_decided = m_fallback = false;
        m_sink.rewind();
    }

    // After the reading: true with result filled, false where the table is to be
    // imported held.
    bool finish(TTable &table, TImportResult &result)
    {
        if (!m_decided && !m_fallback) {
            if (m_head.rows.empty())
                return false;
            decide(&table);
        }
        if (m_fallback)
            return false;
        // The mapping as the whole table's width gives it must import what the first
        // rows' did, and nothing in the columns beyond them.
        TTable whole = m_head;
        decideTableHeader(whole, m_options.table.header);
        whole.columnCount = table.columnCount;
        std::optional<PreparedTable> again;
        try {
            again = prepareTable(whole, m_options);
        } catch (const EImportError &) {
            return false;
        }
        const TImportMapping &first = m_preparation->mapping;
        const TImportMapping &mapping = again->mapping;
        if (whole.hasHeader != m_prepared.hasHeader || mapping.layout() != first.layout()
            || again->headerBelowText.has_value() != m_preparation->headerBelowText.has_value()
            || mapping.columnCount() < first.columnCount())
            return false;
        for (qsizetype i = 0; i < mapping.columnCount(); ++i) {
            const bool same = i < first.columnCount() ? mapping.column(i) == first.column(i)
                                                      : mapping.column(i).field == F::NotImported;
            if (!same)
                return false;
        }
        for (qsizetype i = 0; i < mapping.columnCount(); ++i) {
            if (mapping.column(i).field == F::NotImported && i < qsizetype(m_hasValue.size()) && m_hasValue[size_t(i)])
                result.leftOut << leftOutName(mapping, i);
        }
        if (m_preparation->headerBelowText) {
            std::sort(m_widths.begin(), m_widths.end());
            table.warnings
                = withoutVoidWidthWarnings(table.warnings, *m_preparation->headerBelowText, [this](qsizetype line) {
                      const auto at = std::lower_bound(
                          m_widths.begin(), m_widths.end(), std::pair<qsizetype, qsizetype>(line, -1));
                      return at != m_widths.end() && at->first == line ? at->second : qsizetype(-1);
                  });
        }
        result.mapping = mapping;
        result.lines = std::move(m_lines);
        result.warnings = std::move(m_preparation->aboveHeader);
        result.warnings.insert(result.warnings.end(), table.warnings.begin(), table.warnings.end());
        result.warnings.insert(result.warnings.end(), m_warnings.begin(), m_warnings.end());
        table.hasHeader = whole.hasHeader;
        table.headerDetected = whole.headerDetected;
        result.table = std::move(table);
        return true;
    }

private:
    // The header and the mapping from the rows held (all of them, with whole the table
    // read to its end), then the contacts of the rows held.
    void decide(const TTable *whole)
    {
        m_decided = true;
        m_prepared = m_head;
        decideTableHeader(m_prepared, m_options.table.header);
        if (whole)
            m_prepared.columnCount = whole->columnCount;
        try {
            m_preparation = prepareTable(m_prepared, m_options);
        } catch (const EImportError &) {
            m_fallback = true; // the table held gives the same message
            return;
        }
        m_importer = std::make_unique<RowImporter>(m_prepared, m_preparation->mapping, m_options.settings, m_warnings);
        std::vector<TTableRow> rows = std::move(m_prepared.rows);
        m_prepared.rows.clear();
        if (m_prepared.hasHeader && m_preparation->headerBelowText)
            m_widths.emplace_back(rows.front().line, rows.front().size());
        for (size_t r = size_t(m_prepared.hasHeader ? 1 : 0); r < rows.size(); ++r)
            importDataRow(rows[r]);
    }

    void importDataRow(const TTableRow &row)
    {
        if (m_preparation->headerBelowText)
            m_widths.emplace_back(row.line, row.size());
        if (qsizetype(m_hasValue.size()) < row.size())
            m_hasValue.resize(size_t(row.size()), 0);
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (!m_hasValue[size_t(i)] && !row.cell(i).trimmed().isEmpty())
                m_hasValue[size_t(i)] = 1;
        }
        const std::unique_ptr<TvContact> contact = importRow(*m_importer, m_prepared, row, m_warnings);
        if (!contact)
            return;
        m_lines.push_back(row.line);
        // As the card of the held import keeps it.
        auto kept = std::make_unique<TvContact>();
        copyContact(*kept, *contact);
        m_sink.contact(std::move(kept), row.line);
    }

    const TImportOptions &m_options;
    TContactSink &m_sink;
    TTable m_head; // the first rows as read, and the source's details
    TTable m_prepared; // the same once prepared (its rows gone once imported)
    std::optional<PreparedTable> m_preparation;
    std::unique_ptr<RowImporter> m_importer;
    std::vector<TTableWarning> m_warnings; // the import's
    std::vector<qsizetype> m_lines;
    std::vector<char> m_hasValue; // per column: a data row holds a value in it
    std::vector<std::pair<qsizetype, qsizetype>> m_widths; // a note above the header: each row's line and width
    bool m_decided = false;
    bool m_fallback = false;
};

// The table read row by row into sink; read held where the streamed reading cannot say
// what the held one would.
TImportResult importStreamed(const std::function<TTable(TTableRowVisitor &)> &readStreamed,
    const std::function<TTable()> &readHeld, const TImportOptions &options, TContactSink &sink)
{
    {
        StreamedImport visitor(options, sink);
        TTable table = readStreamed(visitor);
        TImportResult result;
        if (visitor.finish(table, result))
            return result;
    }
    sink.rewind();
    TvCard card;
    TImportOptions held = options;
    held.keepRows = false;
    TImportResult result = importTable(readHeld(), held, card);
    for (int i = 0; i < card.vContacts().Count(); ++i) {
        auto contact = std::make_unique<TvContact>();
        copyContact(*contact, *card.vContacts().GetvContact(i));
        sink.contact(std::move(contact), result.lines[size_t(i)]);
    }
    result.table.rows.clear();
    return result;
}

} // namespace

TImportResult importFileStreamed(const QString &path, const TImportOptions &options, TContactSink &sink)
{
    return importStreamed([&](TTableRowVisitor &visitor) { return readTable(path, options.table, visitor); },
        [&] { return readTable(path, options.table); }, options, sink);
}
