#pragma once
// What the "Settings" drawer shows and edits, held by the window whether or not the drawer
// has been built: the window reads and sets these; the drawer, built when first needed,
// shows them and writes back what the user edits. Each setter keeps a value the way the
// drawer's input would (in range, rounded to what it shows) and says when it changed.

#include <QObject>
#include <QString>

class TSettingsFields : public QObject
{
    Q_OBJECT
public:
    static constexpr int MinGridSize = 1, MaxGridSize = 50;
    static constexpr double MinUpdateInterval = 0.4, MaxUpdateInterval = 3600;
    static constexpr int UpdateIntervalDecimals = 1;
    // "Both", "Portrait", "Landscape"; -1 for none.
    static constexpr int OrientationCount = 3;

    using QObject::QObject;

    int GridSize() const { return FGridSize; }
    void SetGridSize(int size);
    int DesktopOrientation() const { return FOrientation; }
    void SetDesktopOrientation(int index); // out of range: none
    QString TargetSerial() const { return FTargetSerial; }
    void SetTargetSerial(const QString& serial);
    QString TargetNetbios() const { return FTargetNetbios; }
    void SetTargetNetbios(const QString& name);
    // The target's address, empty while it is not known (the target fields show greyed).
    QString TargetAddress() const { return FTargetAddress; }
    void SetTargetAddress(const QString& address);
    double UpdateInterval() const { return FUpdateInterval; }
    void SetUpdateInterval(double seconds);
    bool SendWritesAtOnce() const { return FSendWritesAtOnce; }
    void SetSendWritesAtOnce(bool on);
    QString AppName() const { return FAppName; }
    void SetAppName(const QString& name);
    // Stand-alone play shows only the Communications, About and Exit APP groups.
    bool StandAlone() const { return FStandAlone; }
    void SetStandAlone(bool on);

signals:
    void gridSizeChanged(int size);
    void desktopOrientationChanged(int index);
    void targetSerialChanged(const QString& serial);
    void targetNetbiosChanged(const QString& name);
    void targetAddressChanged(const QString& address);
    void updateIntervalChanged(double seconds);
    void sendWritesAtOnceChanged(bool on);
    void appNameChanged(const QString& name);
    void standAloneChanged(bool on);

private:
    int FGridSize = 20;
    int FOrientation = 0;
    QString FTargetSerial;
    QString FTargetNetbios;
    QString FTargetAddress;
    double FUpdateInterval = MinUpdateInterval;
    bool FSendWritesAtOnce = false;
    QString FAppName;
    bool FStandAlone = false;
};
