#include "designer/Dialogs.h"

QString DisplayText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    return t;
}

void MessageBoxDialogs::showMessage(const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Panelforge"),
                                DisplayText(text), QMessageBox::Ok, FParent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MessageBoxDialogs::confirm(const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton,
                                std::function<void(QMessageBox::StandardButton)> onAnswer)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Panelforge"),
                                DisplayText(text), buttons, FParent);
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(defaultButton);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [box, onAnswer](int) {
        const auto clicked = box->standardButton(box->clickedButton());
        if (onAnswer) onAnswer(clicked);
    });
    box->open();
}
