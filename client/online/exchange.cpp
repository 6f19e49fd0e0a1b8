#include "exchange.h"

#include "codepage.h"
#include "cp1252.h"
#include "settings.h"
#include "transport.h"

TAccountReply AskAccountServer(TMessageId id, std::vector<TValue> fields) {
    TAccountReply reply;
    if (!Tcp || !Tcp->Connect(TcpParams.Host, TcpParams.Port)) return reply;
    Tcp->SetKey(Secrets().AccountServerKey);
    reply.outcome = TAccountReply::TOutcome::NotSent;
    if (Tcp->Send(id, fields)) {
        reply.outcome = TAccountReply::TOutcome::NoReply;
        if (Tcp->Receive(TAES_TCP::kConnectTimeoutMs)) {
            reply.outcome = TAccountReply::TOutcome::Reply;
            reply.code = Tcp->LastCode;
            reply.body = Tcp->LastBody;
        }
    }
    Tcp->Disconnect();
    return reply;
}

QString StatusText(const QString& text) {
    return FromCp1252(Cp1252Upper(ToCp1252(text)));
}
