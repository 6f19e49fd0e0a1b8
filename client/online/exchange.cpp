#include "exchange.h"

#include "codepage.h"
#include "cp1252.h"
#include "settings.h"
#include "transport.h"

TAccountReply AskAccountServer(const std::shared_ptr<TAES_TCP>& tcp, const std::string& host, uint16_t port,
                               TMessageId id, std::vector<TValue> fields) {
    TAccountReply reply;
    if (!tcp || !tcp->Connect(host, port)) return reply;
    tcp->SetKey(Secrets().AccountServerKey);
    reply.outcome = TAccountReply::TOutcome::NotSent;
    if (tcp->Send(id, fields)) {
        reply.outcome = TAccountReply::TOutcome::NoReply;
        if (tcp->Receive(TAES_TCP::kConnectTimeoutMs)) {
            reply.outcome = TAccountReply::TOutcome::Reply;
            reply.code = tcp->LastCode;
            reply.body = tcp->LastBody;
        }
    }
    tcp->Disconnect();
    return reply;
}

QString StatusText(const QString& text) {
    return FromCp1252(Cp1252Upper(ToCp1252(text)));
}
