// The contact list, the detail form and the "Source" page of the main window.
#include "mainform.h"

#include "CardimexError.h"
#include "mainform_contactlist.h"
#include "vCard.h"
#include "vCardReader.h"

#include <QCheckBox>
#include <QCollator>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>

#include <algorithm>
#include <numeric>

namespace {

QByteArray readWholeFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EvCardError(QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, file.errorString()));
    return file.readAll();
}

// Orders the items by display name, ignoring letter case, as the user's locale collates.
void sortByName(std::vector<TContactListModel::Item> &items)
{
    const QLocale locale = RegionalSettings::current().locale;
    if (locale.language() == QLocale::C) {
        // The C locale collates by code point and would put "bob" after "Zoe".
        std::vector<QString> folded;
        folded.reserve(items.size());
        for (const auto &item : items)
            folded.push_back(item.name.toCaseFolded());
        std::vector<size_t> order(items.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return folded[a] < folded[b]; });
        std::vector<TContactListModel::Item> sorted;
        sorted.reserve(items.size());
        for (size_t i : order)
            sorted.push_back(std::move(items[i]));
        items = std::move(sorted);
        return;
    }
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    // Sort keys once per name: 100,000 names need ~1.7 million comparisons.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(items.size());
    for (const auto &item : items)
        keys.push_back(collator.sortKey(item.name));
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a].compare(keys[b]) < 0; });
    std::vector<TContactListModel::Item> sorted;
    sorted.reserve(items.size());
    for (size_t i : order)
        sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

} // namespace

void TfmCardimex::keepPainted(int done, int total, const QString &what)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - m_lastPaint < 50)
        return;
    m_lastPaint = now;
    if (total > 0) {
        m_progress->setRange(0, total);
        m_progress->setValue(done);
        m_progress->show();
    }
    statusBar()->showMessage(what);
    // Paint, but take no clicks or keys: a second load started from here would free the
    // contacts that this one is still listing.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfmCardimex::btBrowseClick()
{
    if (!UiServices::current().ExecuteFileDialog(OpenDialog1, this))
        return;
    OpenVCFFile(OpenDialog1.FileName);
}

void TfmCardimex::OpenVCFFile(const QString &aFileName)
{
    const QFileInfo info(aFileName);
    edFilename->setText(QDir::toNativeSeparators(info.absoluteFilePath()));
    TBusyCursor busy;
    m_lastPaint = 0;
    keepPainted(0, 0, QStringLiteral("Reading %1...").arg(info.fileName()));
    m_sourceBytes = readWholeFile(aFileName);
    m_sourceShown = false;
    if (pcMain->currentWidget() == tsSource)
        showSourceText();
    LoadVCFFile(aFileName);
}

void TfmCardimex::showSourceText()
{
    m_sourceShown = true;
    // As the reader decodes it: a UTF-8 file without a byte-order mark ("N:Müller" as
    // phones write it) would otherwise show as "MÃ¼ller".
    meSource->setPlainText(DecodeVCardFileText(m_sourceBytes));
}

void TfmCardimex::LoadVCFFile(const QString &aFileName)
{
    // Whatever the reader managed before a failure is what the list must show: its items
    // refer to contacts, and a reader that cleared the collection has freed them.
    try {
        // The bytes read for the "Source" page are the file: reading it a second time
        // would hold two copies of a large file at the peak of the load.
        if (!m_sourceBytes.isNull() && edFilename->text() == QDir::toNativeSeparators(QFileInfo(aFileName).absoluteFilePath())) {
            if (CheckBox1->isChecked())
                m_vCard->vContacts().Clear();
            m_vCard->InsertFromBytes(m_sourceBytes, aFileName);
        } else if (CheckBox1->isChecked()) {
            m_vCard->LoadFromFile(aFileName);
        } else {
            m_vCard->InsertFromFile(aFileName);
        }
    } catch (...) {
        RefreshView();
        throw;
    }
    RefreshView();
}

void TfmCardimex::RefreshView()
{
    TBusyCursor busy;
    lvContacts->setUpdatesEnabled(false);
    struct Restore
    {
        TfmCardimex *window;
        ~Restore()
        {
            window->lvContacts->setUpdatesEnabled(true);
            window->m_progress->hide();
            window->statusBar()->clearMessage();
        }
    } restore{ this };

    const TvContactsCollection &contacts = m_vCard->vContacts();
    const int total = contacts.Count();
    std::vector<TContactListModel::Item> items;
    items.reserve(static_cast<size_t>(total));
    const QString listing = QStringLiteral("Listing contacts...");
    for (int i = 0; i < total; ++i) {
        TvContact *contact = contacts.at(i);
        items.push_back({ GetvCardName(*contact), contact, true });
        keepPainted(i, total, listing);
    }
    sortByName(items);
    m_contactList->setItems(std::move(items));

    if (m_contactList->count() > 0) {
        lvContacts->setCurrentIndex(m_contactList->index(0));
        UpdateContactView();
    } else {
        ClearContactView();
    }
    statusBar()->showMessage(QStringLiteral("%1 contacts").arg(m_contactList->count()));
}

void TfmCardimex::lvContactsClick()
{
    UpdateContactView();
}

void TfmCardimex::ClearContactView()
{
    for (QLineEdit *edit : { edFullName,   edFirstName, edLastName,    edNickname,   edEmailHome, edEmailWork,
                             edPhoneHome,  edPhoneCell, edPhoneWork,   edCompany,    edJobTitle,  edProfession,
                             edWebsite,    edBirthdate, edStreetHome,  edCityHome,   edZipHome,   edCountryHome,
                             edStreetWork, edCityWork,  edZipWork,     edCountryWork })
        edit->clear();
}

void TfmCardimex::UpdateContactView()
{
    ClearContactView();
    const QModelIndex current = lvContacts->currentIndex();
    if (!current.isValid() || m_contactList->count() == 0)
        return;
    const TvContact *v = m_contactList->contact(current.row());
    if (!v)
        return;

    edFullName->setText(v->FullName);
    edFirstName->setText(v->FirstName);
    edLastName->setText(v->LastName);
    edNickname->setText(v->NickName);
    edCompany->setText(v->Company);
    edJobTitle->setText(v->JobTitle);
    edProfession->setText(v->Profession);
    edWebsite->setText(v->WebsiteURL);

    // The form shows the last item of each kind and falls back on unclassified ones;
    // the export takes the first and never an unclassified one.
    for (const TvEmail *email : v->Emails()) {
        if (email->EmailType == ftHome)
            edEmailHome->setText(email->EmailAddress);
        else if (email->EmailType == ftWork)
            edEmailWork->setText(email->EmailAddress);
        else if (edEmailHome->text().isEmpty())
            edEmailHome->setText(email->EmailAddress);
    }
    for (const TvPhone *phone : v->PhoneNumbers()) {
        if (phone->PhoneType.contains(ptCell))
            edPhoneCell->setText(phone->PhoneNumber);
        else if (phone->FieldType == ftHome)
            edPhoneHome->setText(phone->PhoneNumber);
        else if (phone->FieldType == ftWork)
            edPhoneWork->setText(phone->PhoneNumber);
        else if (edPhoneHome->text().isEmpty())
            edPhoneHome->setText(phone->PhoneNumber);
    }
    if (v->BirthDay > 0)
        edBirthdate->setText(FormatShortDate(v->BirthDay));

    auto showAddress = [](const TvAddress &address, std::array<QLineEdit *, 4> edits) {
        edits[0]->setText(address.Street);
        edits[1]->setText(address.City);
        edits[2]->setText(address.PostCode);
        edits[3]->setText(address.Country);
    };
    const std::array<QLineEdit *, 4> home{ edStreetHome, edCityHome, edZipHome, edCountryHome };
    const std::array<QLineEdit *, 4> work{ edStreetWork, edCityWork, edZipWork, edCountryWork };
    for (const TvAddress *address : v->Addresses()) {
        if (address->AddressType == ftHome)
            showAddress(*address, home);
        else if (address->AddressType == ftWork)
            showAddress(*address, work);
        else if (std::all_of(home.begin(), home.end(), [](QLineEdit *e) { return e->text().isEmpty(); }))
            showAddress(*address, home);
    }
}

TFieldChoices TfmCardimex::CheckedFieldChoices() const
{
    TFieldChoices choices;
    for (const TFieldChoiceInfo &info : FieldChoices())
        choices.set(info.choice, m_fieldChecks.at(info.choice)->isChecked());
    return choices;
}

void TfmCardimex::ContactToLine(QStringList &line, const TvContact *v) const
{
    ::ContactToLine(line, v, CheckedFieldChoices());
}
