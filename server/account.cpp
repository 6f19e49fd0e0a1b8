#include "account.h"

#include "accountnames.h"
#include "catalogue.h"
#include "codepage.h"
#include "serverlog.h"
#include "text.h"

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

// The account server's lines are made of the protocol's texts (nicks, reasons), all in
// Windows-1252, and the peer's address.
void Log(const std::string& line) {
    ServerLog(Cp1252ToUtf8(line));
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
    if (!PrintableCp1252(a.login)) return "A conta tem caracteres inválidos";
    if (length(a.nick) < 4 || a.nick.size() > 15) return "O apelido deve ter de 4 a 15 caracteres";
    if (!PrintableCp1252(a.nick)) return "O apelido tem caracteres inválidos";
    if (BlankAtAnEnd(a.nick)) return "O apelido não pode começar nem terminar com espaço";
    if (length(a.password) < 4 || a.password.size() > 15) return "A senha deve ter de 4 a 15 caracteres";
    if (a.sex != "F" && a.sex != "M") return "Indique o sexo";
    try {
        if (!ReadDayMonthYear(a.birthDate)) return "Data de nascimento inválida";
    } catch (const EConvertError&) {
        return "Data de nascimento inválida";
    }
    if (length(a.email) < 7 || a.email.size() > 100 || !PrintableCp1252(a.email)) return "E-mail inválido";
    if (length(a.city) < 3 || a.city.size() > 30 || !PrintableCp1252(a.city)) return "Cidade inválida";
    if (!KnownState(a.state)) return "Estado inválido";
    if (a.country != "BR") return "País inválido";
    return {};
}

TLoginDesk::TLoginDesk(TStore& store, TWorkers& workers, TAttemptGuard& guard)
    : store_(store), workers_(workers), guard_(guard) {}

static std::string BusyText() {
    return Utf8ToCp1252("Erro no servidor, tente mais tarde");
}

void TLoginDesk::Check(const TConnectionPtr& connection, const std::string& loginDigest,
                       const std::string& passwordDigest, TChecked then) {
    const std::string address = connection->Address();
    int seconds = 0;
    switch (guard_.BeginLogin(loginDigest, address, TAttemptGuard::TClock::now(), &seconds)) {
    case TAttemptGuard::TVerdict::Wait:
        Refused("a delay after wrong passwords");
        return then(std::nullopt, Utf8ToCp1252("Muitas tentativas erradas: tente de novo em " +
                                               std::to_string(seconds) + " segundos"));
    case TAttemptGuard::TVerdict::Busy:
        Refused("too many from one address at once");
        return then(std::nullopt, BusyText());
    case TAttemptGuard::TVerdict::Try:
        break;
    }
    const auto job = [this, connection, loginDigest, passwordDigest, address, then] {
        // Nobody waits for the answer any more: no hash for him.
        if (!connection->IsOpen())
            return guard_.Done(loginDigest, address, TAttemptGuard::TOutcome::Abandoned,
                               TAttemptGuard::TClock::now());
        bool failed = false;
        const auto account = store_.Login(loginDigest, passwordDigest, &failed);
        // A store that could not be asked says nothing of the password.
        guard_.Done(loginDigest, address,
                    account  ? TAttemptGuard::TOutcome::Succeeded
                    : failed ? TAttemptGuard::TOutcome::Abandoned
                             : TAttemptGuard::TOutcome::Failed,
                    TAttemptGuard::TClock::now());
        then(account, account ? std::string() : failed ? BusyText() : LoginRefusedText());
    };
    if (!workers_.Post(address, job, guard_.Standing(loginDigest, address))) {
        guard_.Done(loginDigest, address, TAttemptGuard::TOutcome::Abandoned, TAttemptGuard::TClock::now());
        Refused("the password checks' queue is full");
        then(std::nullopt, BusyText());
    }
}

void TLoginDesk::Refused(const char* why) {
    // A flood would write a line per request: one line every ten seconds at most says it.
    std::lock_guard<std::mutex> lock(lock_);
    ++refused_;
    const auto now = TAttemptGuard::TClock::now();
    if (now - lastSaid_ < std::chrono::seconds(10)) return;
    lastSaid_ = now;
    Log("account: " + std::to_string(refused_) + " login(s) refused before their password was checked (" +
        why + ")");
    refused_ = 0;
}

bool TLoginDesk::Hash(const TConnectionPtr& connection, std::function<void()> job) {
    const std::string address = connection->Address();
    return workers_.Post(
        address,
        [connection, job = std::move(job)] {
            if (connection->IsOpen()) job();
        },
        guard_.Standing({}, address));
}

TAccountServer::TAccountServer(const TServerConfig& config, TStore& store, TLoginDesk& desk,
                               TAttemptGuard& guard, std::function<int(size_t)> playersOn,
                               TPackageOffer* offer)
    : config_(config), store_(store), desk_(desk), guard_(guard), playersOn_(std::move(playersOn)),
      offer_(offer) {}

void TAccountServer::OnFrame(const TConnectionPtr& connection, const TFrame& frame) {
    // One request, one reply: whatever follows the first frame is not read.
    if (connection->FramesRead() > 1) return;
    const bool login = frame.code == CodeOf(TMessageId::LoginRequest) && frame.body.rfind("A\t", 0) == 0;
    const bool registration =
        frame.code == CodeOf(TMessageId::RegisterRequest) && frame.body.rfind("B\t", 0) == 0;
    const auto request = login          ? ReadBody(TMessageId::LoginRequest, frame.body, true)
                         : registration ? ReadBody(TMessageId::RegisterRequest, frame.body, true)
                                        : std::nullopt;
    if (!request) {
        Log("account: " + connection->Peer() + " sent a request that cannot be read (" + connection->Peer() +
            ")");
        return Answer(connection, CodeOf(TMessageId::InvalidReply), {});
    }
    const uint8_t code = static_cast<uint8_t>(frame.code + 1);
    if (login)
        Login(connection, code, *request);
    else
        Register(connection, code, *request);
}

void TAccountServer::Answer(const TConnectionPtr& connection, uint8_t code, const std::string& body) {
    connection->Send(code, body);
    connection->CloseAfterSending();
}

void TAccountServer::Login(const TConnectionPtr& connection, uint8_t code, const TMessage& request) {
    const std::string localKey = request.Text(4);
    desk_.Check(
        connection, request.Text(2), request.Text(3),
        [this, connection, code, localKey](std::optional<TAccount> account, const std::string& refusal) {
            TMessage reply{TMessageId::LoginReply, {}, {}};
            if (!account) {
                if (refusal == LoginRefusedText()) // the others the desk reports
                    Log("account: login refused (" + connection->Peer() + ")");
                reply.fields = {std::string("N"), refusal,    std::string(), int64_t{0},
                                Today(),          int64_t{0}, std::string()};
                return Answer(connection, code, BuildBody(reply).value_or(""));
            }
            Log("account: login of " + account->nick + " (" + connection->Peer() + ")");
            reply.fields = {
                kOk,     "Bem-vindo(a), " + account->nick, account->nick,        int64_t{account->id},
                Today(), int64_t{config_.offerNumber},     config_.offerLocation};
            if (store_.Shared()) {
                // The room servers that announced themselves lately, wherever they run.
                const auto live = store_.LiveRoomServers();
                if (!live) {
                    reply.fields = {std::string("N"), BusyText(), std::string(), int64_t{0},
                                    Today(),          int64_t{0}, std::string()};
                    return Answer(connection, code, BuildBody(reply).value_or(""));
                }
                for (const auto& s : *live)
                    reply.groups.push_back({s.host, int64_t{s.port}, s.name, int64_t{s.players}});
            } else {
                for (size_t i = 0; i < config_.rooms.size(); ++i)
                    reply.groups.push_back({config_.publicHost, int64_t{config_.rooms[i].port},
                                            config_.rooms[i].name, int64_t{playersOn_ ? playersOn_(i) : 0}});
            }
            if (!offer_) return Answer(connection, code, BuildBody(reply).value_or(""));
            // The offer stands only when the installation's file is there to fetch.
            offer_->Publish(localKey, connection->Peer(), [connection, code, reply](bool ready) mutable {
                if (!ready) {
                    reply.fields[5] = int64_t{0};
                    reply.fields[6] = std::string();
                }
                Answer(connection, code, BuildBody(reply).value_or(""));
            });
        });
}

void TAccountServer::Register(const TConnectionPtr& connection, uint8_t code, const TMessage& request) {
    TRegistration account{request.Text(2), request.Text(3), request.Text(4), request.Text(5), request.Text(6),
                          request.Text(7), request.Text(8), request.Text(9), request.Text(10)};
    const auto refuse = [connection, code](const std::string& reason) {
        Log("account: registration refused: " + reason + " (" + connection->Peer() + ")");
        Answer(
            connection, code,
            BuildBody({TMessageId::RegisterReply, {std::string("N"), reason, int64_t{0}}, {}}).value_or(""));
    };
    if (std::string reason = RegistrationProblem(account); !reason.empty()) return refuse(reason);
    if (!guard_.MayRegister(connection->Address(), TAttemptGuard::TClock::now()))
        return refuse(Utf8ToCp1252("Muitas contas criadas deste endereço: tente mais tarde"));
    const bool queued = desk_.Hash(connection, [this, connection, code, account, refuse] {
        std::string reason;
        const auto id = store_.Register(account, &reason);
        if (!id) return refuse(reason);
        Log("account: new account " + account.nick + " (" + connection->Peer() + ")");
        Answer(connection, code,
               BuildBody(
                   {TMessageId::RegisterReply, {kOk, Utf8ToCp1252("Sua conta foi criada"), int64_t{*id}}, {}})
                   .value_or(""));
    });
    if (!queued) refuse(BusyText());
}
