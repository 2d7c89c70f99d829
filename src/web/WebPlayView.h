#pragma once
// TWebPlayView: browsers as views of one played APP. Ties a TWebServer to a TPlayRuntime:
// a browser that comes in gets the design and every known value ("hello"), every browser gets
// the values of each reply once, batched ("v"), and play and loss changes ("state"). An
// operator's write enters the runtime exactly as a desktop press, toggle or drag does, with
// the browser as its origin, so it takes the same queue and makes the same datagram bytes.
// Connects, disconnects and refused writes go to the traffic view through TPlayRuntime::note.
//
// Page protocol (JSON, server to page):
//   {"t":"hello","role":"operator","app":NAME,"w":W,"h":H,"bg":ARGB,"playing":B,"lost":B,
//    "lossText":[..],"controls":[{"i","k","x","y","w","h","rot","bg","ol","mk","tx","led",
//    "text","fs","min","max","step","fx","fy","pts","bound"}],"values":[[i,value,fresh],..]}
//   {"t":"v","v":[[i,value,fresh],..]}      value: true/false, a number or a text
//   {"t":"state","playing":B,"lost":B}

#include "play/PlayRuntime.h"
#include "web/WebServer.h"

#include <QObject>

class TWebPlayView : public QObject
{
    Q_OBJECT
public:
    TWebPlayView(TPlayRuntime& runtime, TWebServer& server, QObject* parent = nullptr);

    // The texts the desktop's loss panel shows.
    static const QStringList& LossText();
    static QByteArray HelloJson(const TPlayRuntime& runtime, TWebRole role);
    static QByteArray ValuesJson(const TPlayRuntime& runtime, const QList<int>& indices);
    static QByteArray StateJson(const TPlayRuntime& runtime);

private:
    void onMessage(int id, const TClientMessage& message);
    void sendHelloToAll();

    TPlayRuntime& FRuntime;
    TWebServer& FServer;
};
