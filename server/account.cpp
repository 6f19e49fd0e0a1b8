#include "account.h"

#include "catalogue.h"
#include "codepage.h"
#include "text.h"

#include <cstdio>
#include <ctime>

namespace {

std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return FormatDayMonthYear({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
}

const std::string kOk(1, static_cast<char>(kStatusOk));

// The states of the registration form's list, by their two letters.
bool KnownState(const std::string& state) {
    static const std::string states =
        "AC AL AM AP BA CE DF ES GO MA MG MS MT PA PB PE PI PR RJ RN RO RR RS SC SE SP TO";
    return state.size() == 2 && states.find(state) != std::string::npos &&
           state.find(' ') == std::string::npos;
}

void Log(const std::string& line) {
    std::fprintf(stderr, "quibo-server: %s\n", line.c_str());
}

} // namespace

std::string LoginRefusedText() {
    return Utf8ToCp1252("Conta ou senha incorreta");
}

std::string RegistrationProblemText(const TRegistration& a);

std::string RegistrationProblem(const TRegistration& a) {
    return Utf8ToCp1252(RegistrationProblemText(a));
}

std::string RegistrationProblemText(const TRegistration& a) {
    const auto length = [](const std::string& text) { return TrimBlanks(text).size(); };
    if (length(a.login) < 6 || a.login.size() > 15) return "A conta deve ter de 6 a 15 caracteres";
    if (length(a.nick) < 4 || a.nick.size() > 15) return "O apelido deve ter de 4 a 15 caracteres";
    if (length(a.password) < 4 || a.password.size() > 15) return "A senha deve ter de 4 a 15 caracteres";
    if (a.sex != "F" && a.sex != "M") return "Indique o sexo";
    try {
        if (!ReadDayMonthYear(a.birthDate)) return "Data de nascimento inválida";
    } catch (const EConvertError&) {
        return "Data de nascimento inválida";
    }
    if (length(a.email) < 7 || a.email.size() > 100) return "E-mail inválido";
    if (length(a.city) < 3 || a.city.size() > 30) return "Cidade inválida";
    if (!KnownState(a.state)) return "Estado inválido";
    if (a.country != "BR") return "País inválido";
    return {};
}

TAccountServer::TAccountServer(const TServerConfig& config, TStore& store,
                               std::function<int(size_t)> playersOn, TPackageOffer* offer)
    : config_(config), store_(store), playersOn_(std::move(playersOn)), offer_(offer) {}

void TAccountServer::OnFrame(const TConnectionPtr& connection, const TFrame& frame) {
    std::string logLine;
    std::optional<std::string> localKey;
    std::optional<TMessage> reply;
    if (frame.code == CodeOf(TMessageId::LoginRequest) && frame.body.rfind("A\t", 0) == 0) {
        reply = Login(frame, &logLine, &localKey);
    } else if (frame.code == CodeOf(TMessageId::RegisterRequest) && frame.body.rfind("B\t", 0) == 0) {
        reply = Register(frame, &logLine);
    }
    const std::string body = reply ? BuildBody(*reply).value_or("") : std::string();
    if (body.empty()) logLine = "account: " + connection->Peer() + " sent a request that cannot be read";
    Log(logLine + " (" + connection->Peer() + ")");
    // One request, one reply.
    const auto answer = [connection](uint8_t code, const std::string& body) {
        connection->Send(code, body);
        connection->CloseAfterSending();
    };
    if (!body.empty() && offer_ && localKey) {
        // The offer stands only when the installation's file is there to fetch.
        offer_->Publish(*localKey, connection->Peer(),
                        [answer, code = frame.code + 1, reply = *reply](bool ready) mutable {
                            if (!ready) {
                                reply.fields[5] = int64_t{0};
                                reply.fields[6] = std::string();
                            }
                            answer(static_cast<uint8_t>(code), BuildBody(reply).value_or(""));
                        });
        return;
    }
    answer(body.empty() ? CodeOf(TMessageId::InvalidReply) : static_cast<uint8_t>(frame.code + 1), body);
}

std::optional<TMessage> TAccountServer::Login(const TFrame& frame, std::string* logLine,
                                              std::optional<std::string>* localKey) {
    const auto request = ReadBody(TMessageId::LoginRequest, frame.body, true);
    if (!request) return std::nullopt;
    TMessage reply{TMessageId::LoginReply, {}, {}};
    const auto account = store_.Login(request->Text(2), request->Text(3));
    if (!account) {
        *logLine = "account: login refused";
        reply.fields = {std::string("N"), LoginRefusedText(), std::string(), int64_t{0},
                        Today(),          int64_t{0},         std::string()};
    } else {
        *logLine = "account: login of " + account->nick;
        *localKey = request->Text(4);
        reply.fields = {kOk,     "Bem-vindo(a), " + account->nick, account->nick,        int64_t{account->id},
                        Today(), int64_t{config_.offerNumber},     config_.offerLocation};
        for (size_t i = 0; i < config_.rooms.size(); ++i)
            reply.groups.push_back({config_.publicHost, int64_t{config_.rooms[i].port}, config_.rooms[i].name,
                                    int64_t{playersOn_ ? playersOn_(i) : 0}});
    }
    return reply;
}

std::optional<TMessage> TAccountServer::Register(const TFrame& frame, std::string* logLine) {
    const auto request = ReadBody(TMessageId::RegisterRequest, frame.body, true);
    if (!request) return std::nullopt;
    TRegistration account{request->Text(2), request->Text(3), request->Text(4),
                          request->Text(5), request->Text(6), request->Text(7),
                          request->Text(8), request->Text(9), request->Text(10)};
    std::string reason = RegistrationProblem(account);
    std::optional<int32_t> id;
    if (reason.empty()) id = store_.Register(account, &reason);
    TMessage reply{TMessageId::RegisterReply, {}, {}};
    if (id) {
        *logLine = "account: new account " + account.nick;
        reply.fields = {kOk, Utf8ToCp1252("Sua conta foi criada"), int64_t{*id}};
    } else {
        *logLine = "account: registration refused: " + reason;
        reply.fields = {std::string("N"), reason, int64_t{0}};
    }
    return reply;
}
