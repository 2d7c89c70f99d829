/*
 * Builds the variable reference text. The plain control passes no index, so the default 255 leaves
 * the suffix off; the indexed kind always passes its own.
 */
#include "controls/FMXControl.h"

TFMXControl::TFMXControl(QGraphicsItem* parent)
    : TDesktopItem(parent)
{
}

QString TFMXControl::MakeVarRef(quint8 varID, quint8 varNum, quint8 varIndex)
{
    if (varID == 0x20)
        return QString();
    // Example: varID 'V', number 3, index 2 gives "V3.2".
    QString ref = QString(QChar(char16_t(varID))) + QString::number(varNum);
    if (varIndex != 255)
        ref += QLatin1Char('.') + QString::number(varIndex);
    return ref;
}

QString TFMXControl::VarRef() const
{
    return MakeVarRef(VarID(), VarNum());
}

TFMXIndexedControl::TFMXIndexedControl(QGraphicsItem* parent)
    : TFMXControl(parent)
{
}

QString TFMXIndexedControl::VarRef() const
{
    return MakeVarRef(VarID(), VarNum(), FVarIndex);
}
