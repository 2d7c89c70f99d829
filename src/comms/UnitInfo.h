#pragma once
// The record of one discovered Vexlo unit and the rules that compare and key it.

#include <QString>
#include <QtGlobal>
#include <array>

inline constexpr int ExpansionSlotCount = 15;

struct TVexloUnitInfo
{
    QString DevNo;
    QString BootLoaderVer;
    QString CoProVer;
    QString MainProVer;
    QString SerialNo;
    QString MACAddr;
    QString NetBiosName;
    QString IPAddr;
    QString NumExpDev;
    // Slot k (1 to 15) lives at index k - 1.
    std::array<QString, ExpansionSlotCount> ExpType;
    std::array<QString, ExpansionSlotCount> ExpSerialNo;
    QString WifiEnabled;
    QString ConnectionType;
    QString HTTPPort;
    QString FullSerial;
    quint16 TicksFromLast = 0;
    bool CommsGood = false;
};

// DevNo padded to 2 and SerialNo padded to 8 with "0", joined by "-"; padding keeps the
// rightmost characters, so a nine-digit serial keeps only its last eight digits.
QString MakeFullSerial(const QString& devNo, const QString& serialNo);

// True when every text field but FullSerial and the CommsGood flag agree; TicksFromLast is
// not compared, so a unit answering again with unchanged data is not a change.
bool SameUnitInfo(const TVexloUnitInfo& a, const TVexloUnitInfo& b);
