#pragma once
// How QCOMPARE shows an address that differs.

#include "comms/Ipv4Address.h"

#include <QByteArray>

inline char* toString(const TIpv4Address& a)
{
    return qstrdup(a.isNull() ? "(null)" : a.toString().toLatin1().constData());
}
