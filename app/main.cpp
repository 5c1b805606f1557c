// Placeholder entry until the window lands: prints the contacts of the given files.
#include "vCard.h"
#include "CardimexError.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    TvCard card;
    try {
        for (const QString &file : app.arguments().mid(1))
            card.InsertFromFile(file);
    } catch (const CardimexError &e) {
        QTextStream(stderr) << e.message() << Qt::endl;
        return 1;
    }
    for (const TvContact *c : card.vContacts())
        out << c->FullName << '\n';
    return 0;
}
