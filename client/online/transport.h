// The connection to the game servers and the parameters of this client's identity.
#pragma once

#include "cipher.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TAES_TCP_PARAMS {
    std::string Host;
    uint16_t Port = 0;
    std::string LocalKey;
    std::string ClientToken;
    char ReplyStatus = 0;
    std::string ReplyText;
    int32_t PlayerId = 0;
    std::string Nick;
    int32_t PackageNumber = 0;
    std::string PackageLocation;
    bool PackageInstalled = false;
    int32_t Ranking = 0;
    std::unique_ptr<std::vector<std::string>> ServerList;
};

class TAES_TCP {
  public:
    explicit TAES_TCP(const std::string& passphrase);

    bool AutoReply = false;
    uint8_t AutoReplyTrigger = 0;
    uint8_t AutoReplyCode = 0;
    std::string AutoReplyText;
    uint8_t LastCode = 0;
    std::string LastBody;
    TPakAES Cipher;

    void SetAutoReply(uint8_t trigger, uint8_t code, const std::string& text);
    void SetAutoReplyEnabled(bool enabled) { AutoReply = enabled; }
};

extern TAES_TCP_PARAMS TcpParams;
extern std::unique_ptr<TAES_TCP> Tcp;

bool OpenTcp(const std::string& passphrase);
bool CloseTcp();
