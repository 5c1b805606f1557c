// The program entry: the start mode and the window live in CardimexMain.
#include "mainform_uiservices.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Cardimex"));
    return CardimexMain(QCoreApplication::arguments().mid(1));
}
