// SPDX-License-Identifier: GPL-3.0-or-later
#include "UiServices.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextStream>

namespace {

class TFallbackServices final : public IUiServices
{
public:
    void ShowAppMessage(const QString &text, const QString &caption, TMessageKind) override
    {
        QTextStream(stderr) << (caption.isEmpty() ? AppMessageCaption() : caption) << ": " << text << Qt::endl;
    }
    bool ExecuteFileDialog(TFileDialog &, QObject *) override { return false; }
    void BeginBusy() override { }
    void EndBusy() override { }
    bool SetClipboardText(const QString &text) override
    {
        QClipboard *clipboard
            = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
        if (!clipboard)
            return false;
        clipboard->setText(text);
        return true;
    }
    // Without a desktop nothing is asked: the safe answer is the escape one.
    int Ask(const QString &text, const QStringList &, int, int escapeButton, const QString &caption) override
    {
        QTextStream(stderr) << (caption.isEmpty() ? AppMessageCaption() : caption) << ": " << text << Qt::endl;
        return escapeButton;
    }
    bool OpenURL(const QString &) override { return false; }
    int ExecDialog(QDialog &) override { return 0; } // as if closed at once
};

IUiServices *&installed()
{
    static IUiServices *services = nullptr;
    return services;
}

} // namespace

bool IUiServices::SetClipboardData(QMimeData *data)
{
    QClipboard *clipboard
        = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
    if (!clipboard) {
        delete data;
        return false;
    }
    const QString text = data->text();
    clipboard->setMimeData(data);
    return clipboard->text() == text;
}

int IUiServices::ExecDialog(QDialog &dialog)
{
    return dialog.exec();
}

namespace UiServices {

IUiServices &current()
{
    static TFallbackServices fallback;
    IUiServices *services = installed();
    return services ? *services : fallback;
}

IUiServices *install(IUiServices *services)
{
    IUiServices *previous = installed();
    installed() = services;
    return previous;
}

} // namespace UiServices

QString AppMessageCaption()
{
    return QStringLiteral("Cardimex");
}

void ShowAppMessage(const QString &text, const QString &caption, TMessageKind kind)
{
    UiServices::current().ShowAppMessage(text, caption, kind);
}

QString QtFileDialogFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(u';', u' ');
        filters.append(QStringLiteral("%1 (%2)").arg(parts.at(i), patterns));
    }
    return filters.join(QStringLiteral(";;"));
}
