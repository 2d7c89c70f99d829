#pragma once
// The binding contract every instrument control shares: the device variable it is bound to,
// the message stamp the link uses to tell newer read-back values from older ones, and the
// variable reference text.
//
// Public API
//   VarID()/SetVarID()    class letter's character code; 0x20 (space) = not bound
//   VarNum()/SetVarNum()  variable number
//   MsgNum()/SetMsgNum()  message stamp, stored and never interpreted
//   VarRef()              "V3", or "V3.2" for the kinds with an index; empty when unbound
//   All three setters store only (no repaint). Setters of every control compare first: an
//   equal value does nothing at all.

#include "controls/DesktopItem.h"
#include "core/DesignModel.h"

#include <QString>

class TFMXControl : public TDesktopItem
{
    Q_OBJECT
public:
    explicit TFMXControl(QGraphicsItem* parent = nullptr);

    quint8 VarID() const { return FVarID; }
    void SetVarID(quint8 v) { FVarID = v; }
    quint8 VarNum() const { return FVarNum; }
    void SetVarNum(quint8 v) { FVarNum = v; }
    qint32 MsgNum() const { return FMsgNum; }
    void SetMsgNum(qint32 v) { FMsgNum = v; }

    virtual QString VarRef() const;

    // The reference text for a class letter, number and index (255 = no index).
    static QString MakeVarRef(quint8 varID, quint8 varNum, quint8 varIndex = 255);

protected:
    // Setter rule helpers: return true when the value differed and was stored.
    template <class T>
    static bool Store(T& field, const T& value)
    {
        if (field == value)
            return false;
        field = value;
        return true;
    }
    template <class T>
    void StoreAndRepaint(T& field, const T& value)
    {
        if (Store(field, value))
            Repaint();
    }

private:
    quint8 FVarID = 0;
    quint8 FVarNum = 0;
    qint32 FMsgNum = 0;
};

// A control whose reference may carry an element index (LED, push and toggle button).
class TFMXIndexedControl : public TFMXControl
{
    Q_OBJECT
public:
    explicit TFMXIndexedControl(QGraphicsItem* parent = nullptr);

    quint8 VarIndex() const { return FVarIndex; }
    void SetVarIndex(quint8 v) { FVarIndex = v; }
    QString VarRef() const override;

    // Spelled this way on these three kinds; stored only.
    float Updateinterval() const { return FUpdateinterval; }
    void SetUpdateinterval(float v) { FUpdateinterval = v; }

private:
    quint8 FVarIndex = 0;
    float FUpdateinterval = 0;
};
