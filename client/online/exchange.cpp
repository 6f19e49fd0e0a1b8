#include "exchange.h"

#include "settings.h"
#include "transport.h"

TAccountReply AskAccountServer(const std::string& request) {
    return WhilePainting([request] {
        TAccountReply reply;
        if (!Tcp || !Tcp->Connect(TcpParams.Host, TcpParams.Port)) return reply;
        Tcp->Cipher.SetKey(Secrets().AccountServerKey);
        reply.outcome = TAccountReply::TOutcome::NotSent;
        if (Tcp->Send(1, request)) {
            reply.outcome = TAccountReply::TOutcome::NoReply;
            if (Tcp->Receive(TAES_TCP::kConnectTimeoutMs)) {
                reply.outcome = TAccountReply::TOutcome::Reply;
                reply.code = Tcp->LastCode;
                reply.body = Tcp->LastBody;
            }
        }
        Tcp->Disconnect();
        return reply;
    });
}

std::string StatusText(const std::string& text) {
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}
