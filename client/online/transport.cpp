#include "transport.h"

TAES_TCP_PARAMS TcpParams;
std::unique_ptr<TAES_TCP> Tcp;

TAES_TCP::TAES_TCP(const std::string& passphrase) {
    Cipher.SetKey(passphrase);
}

void TAES_TCP::SetAutoReply(uint8_t trigger, uint8_t code, const std::string& text) {
    AutoReplyTrigger = trigger;
    AutoReplyCode = code;
    AutoReplyText = text;
}

bool OpenTcp(const std::string& passphrase) {
    Tcp = std::make_unique<TAES_TCP>(passphrase);
    TcpParams.ServerList = std::make_unique<std::vector<std::string>>();
    Tcp->SetAutoReply(3, 4, "c");
    Tcp->SetAutoReplyEnabled(true);
    return true;
}

bool CloseTcp() {
    TcpParams.ServerList.reset();
    Tcp.reset();
    return true;
}
